// klyra_scale_client run by a test, and the lines it writes. In: the
// redirector's address, a client id, the command and its options; out: one
// ClientLine per identification or upload, read when the process has ended.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "background_process.h"

namespace klyra::test {

struct ClientLine {
  std::string kind;  // "identify" or "upload"
  uint32_t seed = 0;
  int code = -1;
  std::string title;  // identify: the best match's title, "-" for none
  long long ms = 0;   // steady clock at the operation's end
  std::string error;  // the error text when code is not 0
};

// Lines of the two kinds in output; other lines (the SDK's diagnostics) are
// skipped.
std::vector<ClientLine> ClientLines(const std::string& output);

// Milliseconds on the steady clock the client processes print.
long long SteadyMs();

class ScaleClient {
 public:
  // Starts klyra_scale_client --redirector address --cid clientId
  // --first-song firstSong --songs songs, then command and its options.
  ScaleClient(const std::string& address, const std::string& clientId, uint32_t firstSong,
              uint32_t songs, const std::vector<std::string>& command, std::string outputPath);
  // Waits for the end (bounded) and returns its lines.
  std::vector<ClientLine> Finish(std::chrono::milliseconds limit = std::chrono::seconds(60));

 private:
  std::string outputPath_;
  std::unique_ptr<BackgroundProcess> process_;
};

}  // namespace klyra::test
