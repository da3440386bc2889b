// A progress listener that lets a wait go on until a span of time has passed
// since its creation. In: the span in milliseconds; out: "go on" for every
// stage until then, "stop" afterwards. Used to bound the redirector's silence.
#pragma once

#include <cstdint>

#include "SDKKlyra.h"

namespace klyra {

class DeadlineListener final : public ProgressListener {
 public:
  explicit DeadlineListener(int32_t spanMs);
  void OnProgress(int32_t stage, int32_t* proceed) override;

 private:
  int64_t deadlineMs_;
};

}  // namespace klyra
