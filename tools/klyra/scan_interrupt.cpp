#include "scan_interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "cli_error.h"

namespace klyra::cli {
namespace {

// What the handler touches: lock-free atomics and write(), both safe in a
// signal handler.
std::atomic<bool> stopAsked{false};
std::atomic<int> wakeWriter{-1};
struct sigaction previous {};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void OnInterrupt(int) {
  stopAsked.store(true);
  const int descriptor = wakeWriter.load();
  if (descriptor >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(descriptor, &byte, 1);
  }
}

}  // namespace

ScanInterrupt::ScanInterrupt() {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw AudioFileError(std::string("cannot watch for Ctrl-C: ") + std::strerror(errno));
  }
  stopAsked.store(false);
  wakeWriter.store(wake_[1]);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // The first Ctrl-C stops the scan; the handler then reverts to the
  // default, so a second one ends the process at once.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, &previous);
}

ScanInterrupt::~ScanInterrupt() {
  sigaction(SIGINT, &previous, nullptr);
  wakeWriter.store(-1);
  close(wake_[0]);
  close(wake_[1]);
}

bool ScanInterrupt::Requested() const { return stopAsked.load(); }

}  // namespace klyra::cli
