// A program run as a child whose standard input a test feeds piece by piece
// while reading its standard output as it comes: for tools that read a
// stream as it arrives. In: the arguments (the first is the program's path);
// out: what it printed so far, signals, its exit status. stderr is kept
// whole. A child still running at destruction is killed and reaped. One
// thread at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace klyra::test {

class PipedChild {
 public:
  explicit PipedChild(const std::vector<std::string>& arguments);
  ~PipedChild();
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  // Writes bytes whole to the child's stdin (waiting while its pipe is
  // full); false once the child stopped reading.
  bool Write(const std::vector<uint8_t>& bytes);
  void Signal(int signal);
  // Reads stdout until it holds text or limit has passed; true when it does.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit);
  // Closes stdin, reads the rest of stdout and stderr and reaps the child:
  // its exit status, or -1 when it was killed (also at the limit).
  int Wait(std::chrono::milliseconds limit);

  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }

 private:
  // Reads what stdout and stderr hold within wait; false once both ended.
  bool Drain(std::chrono::milliseconds wait);

  pid_t pid_ = -1;
  int inPipe_ = -1, outPipe_ = -1, errPipe_ = -1;  // our ends of the three pipes
  std::string out_, err_;
};

}  // namespace klyra::test
