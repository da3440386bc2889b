#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"

namespace klyra::platform {

namespace {
// One read() never asks for more than this, so the byte count always fits
// ssize_t and the kernel's own per-call limit is respected.
constexpr size_t kMaxReadPerCall = size_t{1} << 30;
}  // namespace

ReadOnlyFile::~ReadOnlyFile() { Close(); }

bool ReadOnlyFile::Open(const char* path) {
  Close();
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  handle_ = fd;
  position_ = 0;
  size_ = static_cast<uint64_t>(info.st_size);
  return true;
}

void ReadOnlyFile::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

size_t ReadOnlyFile::Read(void* buffer, size_t count) {
  if (handle_ < 0 || position_ >= size_) return 0;
  char* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    size_t ask = count - done;
    if (ask > kMaxReadPerCall) ask = kMaxReadPerCall;
    const ssize_t got =
        ::pread(static_cast<int>(handle_), out + done, ask, static_cast<off_t>(position_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
    position_ += static_cast<uint64_t>(got);
  }
  return done;
}

void ReadOnlyFile::Seek(uint64_t position) { position_ = position; }

}  // namespace klyra::platform
