// klyra-server run as a child process by a test: a node ("serve") or the
// redirector alone ("redirect"), on an ephemeral port of 127.0.0.1 (or of
// another loopback host, such as [::1]). In: the subcommand and its further
// arguments, a log file; out: the port it listens on, read from its start-up
// line. Killed with the object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "background_process.h"

namespace klyra::test {

class ServerProcess {
 public:
  // Starts KLYRA_SERVER_BINARY with arguments (after the program name) plus
  // --listen HOST:PORT (host as the server writes it: "127.0.0.1", "[::1]";
  // port 0: any free one), and waits until it listens; raises
  // std::runtime_error with its log when it ends or takes too long.
  ServerProcess(std::vector<std::string> arguments, std::string logPath,
                std::string host = "127.0.0.1", uint16_t port = 0);

  uint16_t Port() const { return port_; }
  pid_t Pid() const { return process_->Pid(); }
  std::string Address() const { return host_ + ":" + std::to_string(port_); }
  // Gone at once, as in a crash.
  void Kill();
  // SIGSTOP: still connected, answering nothing; SIGCONT resumes it.
  void Signal(int signal) { process_->Signal(signal); }
  std::string Log() const;

 private:
  std::string logPath_;
  std::string host_;
  std::unique_ptr<BackgroundProcess> process_;
  uint16_t port_ = 0;
};

}  // namespace klyra::test
