/*
 * Starts a program with its three standard streams on pipes and keeps it running while a test
 * writes to it, signals it and collects its output. Reading goes through Drain, which adds to out_
 * and err_, so text gathered during one wait is still there for the next. Wait ends the exchange:
 * it closes the input, takes the remaining output and reaps the child.
 */
#include "support/piped_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "support/child_output.h"

namespace klyra::test {

PipedChild::PipedChild(const std::vector<std::string>& arguments) {
  std::vector<std::string> texts = arguments;
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
      pipe2(errPipe, O_CLOEXEC) != 0) {
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(inPipe[0], STDIN_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  inPipe_ = inPipe[1];
  outPipe_ = outPipe[0];
  errPipe_ = errPipe[0];
  // A child that stopped reading fails Write instead of ending the test.
  std::signal(SIGPIPE, SIG_IGN);
}

PipedChild::~PipedChild() {
  // Wait sets pid_ to -1, so a child already reaped is not signalled again under a number the
  // system may have given away.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    Wait(std::chrono::milliseconds(5000));
  }
  for (int descriptor : {inPipe_, outPipe_, errPipe_}) {
    if (descriptor >= 0) close(descriptor);
  }
}

bool PipedChild::Write(const std::vector<uint8_t>& bytes) {
  // A pipe can take part of the bytes, so the loop goes on from done and repeats an interrupted
  // write.
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t written = write(inPipe_, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

void PipedChild::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

// False means that both pipes were closed already. A timeout returns true as well, so callers keep
// their own deadline.
bool PipedChild::Drain(std::chrono::milliseconds wait) {
  if (outPipe_ < 0 && errPipe_ < 0) return false;
  int pipes[2] = {outPipe_, errPipe_};
  std::string* texts[2] = {&out_, &err_};
  ReadChildOutput(pipes, texts, wait);
  // Ended pipes were set to -1 in the local copy only; without storing that back, a closed
  // descriptor would be used again.
  outPipe_ = pipes[0];
  errPipe_ = pipes[1];
  return true;
}

bool PipedChild::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The whole text is searched each time, which finds a match split over two reads and one that
  // came before this call.
  while (out_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Drain(left)) return out_.find(text) != std::string::npos;
  }
  return true;
}

int PipedChild::Wait(std::chrono::milliseconds limit) {
  // A child that reads its input to the end would otherwise keep waiting for more.
  if (inPipe_ >= 0) {
    close(inPipe_);
    inPipe_ = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The kill lets the blocking waitpid below return.
      kill(pid_, SIGKILL);
      break;
    }
    if (!Drain(left)) break;
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // An end by signal gives -1, the kill at the limit included.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace klyra::test
