/*
 * Launches the server binary with its output sent to a log file, then polls that file until the
 * listening line gives the port.
 */
#include "server_process.h"

#include <signal.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace klyra::test {
namespace {

// Loading a test catalogue takes well under a second; a loaded machine
// running the whole suite gets room.
constexpr auto kStartLimit = std::chrono::seconds(30);

}  // namespace

ServerProcess::ServerProcess(std::vector<std::string> arguments, std::string logPath,
                             std::string host, uint16_t port)
    : logPath_(std::move(logPath)), host_(std::move(host)) {
  arguments.insert(arguments.begin(), KLYRA_SERVER_BINARY);
  arguments.push_back("--listen");
  arguments.push_back(host_ + ":" + std::to_string(port));
  // The port is left out of the search text because with port 0 the server's own line is what
  // tells it.
  const std::string listening = "listening on " + host_ + ":";
  BackgroundProcess::Options options;
  options.output = logPath_;
  process_ = std::make_unique<BackgroundProcess>(arguments, options);
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  for (;;) {
    const std::string log = Log();
    const size_t found = log.find(listening);
    if (found != std::string::npos) {
      port_ = static_cast<uint16_t>(std::stoi(log.substr(found + listening.size())));
      return;
    }
    // An ended process can't print the line any more, so there is no point waiting for the
    // deadline.
    if (!process_->Running() || std::chrono::steady_clock::now() >= deadline) {
      throw std::runtime_error("klyra-server did not start:\n" + log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ServerProcess::Kill() {
  process_->Signal(SIGKILL);
  // SIGKILL takes effect asynchronously, so the end is awaited here, for up to ten seconds.
  process_->Wait(std::chrono::seconds(10));
}

std::string ServerProcess::Log() const { return FileText(logPath_); }

}  // namespace klyra::test
