// Runs a program as a child process for tests of command-line tools. In: the
// arguments (the first is the program's path), changes to the inherited
// environment and a time limit; out: the exit status, everything written to
// stdout and stderr, and how long it ran. A child still running at the limit
// is killed (status -1, timedOut set), so a test never hangs on it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace klyra::test {

struct ChildOptions {
  std::vector<std::string> set;    // NAME=VALUE entries added or replaced
  std::vector<std::string> unset;  // names removed from the environment
  std::chrono::milliseconds limit{20000};
};

struct ChildResult {
  int status = -1;  // exit status, -1 when killed or killed by a signal
  bool timedOut = false;
  std::string out;
  std::string err;
  std::chrono::milliseconds elapsed{0};
};

ChildResult RunChild(const std::vector<std::string>& arguments, const ChildOptions& options = {});

}  // namespace klyra::test
