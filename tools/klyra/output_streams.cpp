/*
 * Swaps descriptor 1 for the object's lifetime and writes results straight to a saved duplicate of
 * it, bypassing stdio, whose stdout now leads elsewhere.
 */
#include "output_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace klyra::cli {
namespace {

void WriteAll(int descriptor, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a closed pipe: nothing more can be said
    done += static_cast<size_t>(written);
  }
}

}  // namespace

OutputStreams::OutputStreams(bool dropLibraryLines) {
  // Text buffered before the swap still belongs to the original stdout.
  std::fflush(stdout);
  savedStdout_ = dup(STDOUT_FILENO);
  const int target = dropLibraryLines ? open("/dev/null", O_WRONLY) : dup(STDERR_FILENO);
  // If either descriptor is unavailable, stdout stays as it is and Result still reaches it.
  if (savedStdout_ >= 0 && target >= 0) dup2(target, STDOUT_FILENO);
  if (target >= 0) close(target);
}

OutputStreams::~OutputStreams() {
  // Flushed before the restore, or buffered library lines would end up among the results.
  std::fflush(stdout);
  if (savedStdout_ < 0) return;
  dup2(savedStdout_, STDOUT_FILENO);
  close(savedStdout_);
}

void OutputStreams::Result(const std::string& text) {
  std::fflush(stdout);
  WriteAll(savedStdout_ >= 0 ? savedStdout_ : STDOUT_FILENO, text);
}

void OutputStreams::Error(const std::string& text) {
  std::fflush(stderr);
  WriteAll(STDERR_FILENO, text);
}

std::FILE* OutputStreams::Terminal() { return isatty(STDERR_FILENO) ? stderr : nullptr; }

}  // namespace klyra::cli
