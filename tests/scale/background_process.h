// A program run in the background by a test. In: its arguments, the file
// for its stdout and stderr, optionally a user to run it as (root tests run
// PostgreSQL as postgres); out: its pid, signals, its end. The child dies
// with the thread that started it, so no test leaves a process behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace klyra::test {

class BackgroundProcess {
 public:
  struct Options {
    std::string output = "/dev/null";
    std::optional<std::string> user;  // run as this user (the caller must be root)
  };

  BackgroundProcess(const std::vector<std::string>& arguments, const Options& options);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  void Signal(int signal);
  // The exit status (128 + n after signal n) once it ended within limit.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  // SIGTERM, then SIGKILL when it has not ended within limit; the status.
  int Stop(std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  bool Reap(int flags);

  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The whole file, for a child's log (empty when it cannot be read).
std::string FileText(const std::string& path);

// The user that PostgreSQL and its tools must run as: "postgres" when the
// test runs as root, else nothing (the test's own user).
std::optional<std::string> PostgresUser();

}  // namespace klyra::test
