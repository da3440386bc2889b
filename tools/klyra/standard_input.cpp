#include "standard_input.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace klyra::cli {
namespace {

constexpr const char* kName = "-";
constexpr size_t kBlockBytes = 1 << 16;

// Writes bytes whole; false when the other end is gone or the write fails.
bool WriteAll(int descriptor, const char* bytes, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t written = write(descriptor, bytes + done, size - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// read() that retries when a signal interrupts it.
ssize_t ReadSome(int descriptor, char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(descriptor, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

std::string CopyStandardInput(const std::string& prefix) {
  const char* folder = std::getenv("TMPDIR");
  std::string path =
      std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/klyra-stdin-XXXXXX";
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) throw AudioFileError(path + ": " + std::strerror(errno));
  const auto fail = [&](const std::string& where) {
    const std::string why = std::strerror(errno);
    close(descriptor);
    unlink(path.c_str());
    throw AudioFileError(where + ": " + why);
  };
  if (!WriteAll(descriptor, prefix.data(), prefix.size())) fail(path);
  char buffer[kBlockBytes];
  for (;;) {
    const ssize_t got = ReadSome(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0) fail(kName);
    if (got == 0) break;
    if (!WriteAll(descriptor, buffer, static_cast<size_t>(got))) fail(path);
  }
  close(descriptor);
  return path;
}

StandardInputStream::StandardInputStream(const ScanInterrupt& interrupt) : interrupt_(interrupt) {
  // The first four bytes tell FLAC ("fLaC") from the formats libsndfile
  // reads from a pipe (WAV, AIFF, AU, Ogg, MP3, ...).
  std::string prefix(4, '\0');
  size_t have = 0;
  while (have < prefix.size()) {
    const ssize_t got = ReadSome(STDIN_FILENO, prefix.data() + have, prefix.size() - have);
    if (got < 0) throw AudioFileError(std::string(kName) + ": " + std::strerror(errno));
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  prefix.resize(have);
  if (prefix == "fLaC") {
    copy_ = CopyStandardInput(prefix);
    return;
  }
  if (pipe2(pipe_, O_CLOEXEC) != 0) {
    throw AudioFileError(std::string(kName) + ": " + std::strerror(errno));
  }
  pump_ = std::thread(&StandardInputStream::Pump, this, std::move(prefix));
}

StandardInputStream::~StandardInputStream() {
  if (pump_.joinable()) {
    // The closed read end fails the thread's next write and wakes its poll.
    close(pipe_[0]);
    pump_.join();
  }
  if (!copy_.empty()) unlink(copy_.c_str());
}

std::unique_ptr<SoundFile> StandardInputStream::Open() {
  if (!copy_.empty()) return std::make_unique<SoundFile>(copy_);
  return std::make_unique<SoundFile>(pipe_[0], kName);
}

void StandardInputStream::Pump(std::string prefix) {
  // A write into the pipe whose reader has gone fails with EPIPE instead of
  // ending the process; Ctrl-C is for the other threads.
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGPIPE);
  sigaddset(&blocked, SIGINT);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  bool open = WriteAll(pipe_[1], prefix.data(), prefix.size());
  char buffer[kBlockBytes];
  while (open && !interrupt_.Requested()) {
    pollfd watched[] = {{STDIN_FILENO, POLLIN, 0},
                        {interrupt_.WakeDescriptor(), POLLIN, 0},
                        {pipe_[1], 0, 0}};  // POLLERR once the reader is gone
    if (poll(watched, 3, -1) < 0) {
      open = errno == EINTR;
      continue;
    }
    if (watched[1].revents != 0 || watched[2].revents != 0) break;
    const ssize_t got = ReadSome(STDIN_FILENO, buffer, sizeof buffer);
    open = got > 0 && WriteAll(pipe_[1], buffer, static_cast<size_t>(got));
  }
  close(pipe_[1]);  // the reader sees the end of the input
}

}  // namespace klyra::cli
