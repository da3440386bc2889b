#include "support/piped_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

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
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    Wait(std::chrono::milliseconds(5000));
  }
  for (int descriptor : {inPipe_, outPipe_, errPipe_}) {
    if (descriptor >= 0) close(descriptor);
  }
}

bool PipedChild::Write(const std::vector<uint8_t>& bytes) {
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

bool PipedChild::Drain(std::chrono::milliseconds wait) {
  pollfd streams[2] = {{outPipe_, POLLIN, 0}, {errPipe_, POLLIN, 0}};
  std::string* texts[2] = {&out_, &err_};
  int* descriptors[2] = {&outPipe_, &errPipe_};
  if (outPipe_ < 0 && errPipe_ < 0) return false;
  const int ready = poll(streams, 2, static_cast<int>(wait.count()));
  if (ready <= 0) return true;
  for (int i = 0; i < 2; ++i) {
    if (streams[i].fd < 0 || streams[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      texts[i]->append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      close(*descriptors[i]);
      *descriptors[i] = -1;
    }
  }
  return true;
}

bool PipedChild::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (out_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Drain(left)) return out_.find(text) != std::string::npos;
  }
  return true;
}

int PipedChild::Wait(std::chrono::milliseconds limit) {
  if (inPipe_ >= 0) {
    close(inPipe_);
    inPipe_ = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid_, SIGKILL);
      break;
    }
    if (!Drain(left)) break;
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace klyra::test
