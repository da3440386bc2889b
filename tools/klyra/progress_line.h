// The host's progress listener. In: the SDK's stage calls; out: a one-line
// indicator on a terminal (redrawn in place, erased by Clear) and the answer
// to stage 4, which turns false once the call has run for longer than the
// bound (counted from Begin, so that redirector queries count too). The
// output stream must outlive the listener; one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

#include "SDKKlyra.h"

namespace klyra::cli {

class ProgressLine final : public ProgressListener {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // terminal: where the line is drawn, or null for no line. maxWait of zero
  // waits without bound.
  ProgressLine(std::FILE* terminal, std::chrono::milliseconds maxWait,
               Clock clock = std::chrono::steady_clock::now);

  void OnProgress(int32_t stage, int32_t* proceed) override;
  // A call starts now: its bound counts from here.
  void Begin();
  // Erases the line (if one is drawn) and forgets the wait: the next
  // operation starts afresh.
  void Clear();

 private:
  void Draw(int32_t stage, const char* text);

  std::FILE* terminal_;
  std::chrono::milliseconds maxWait_;
  Clock clock_;
  // When the call began or, without Begin, the first stage 3 or 4.
  std::optional<std::chrono::steady_clock::time_point> waitStart_;
  int32_t drawnStage_ = 0;  // stage on the line, 0 when nothing is drawn
  int64_t drawnSeconds_ = 0;
};

}  // namespace klyra::cli
