#include <windows.h>

#include "platform/file.h"

namespace klyra::platform {

namespace {
constexpr DWORD kMaxReadPerCall = DWORD{1} << 30;

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

ReadOnlyFile::~ReadOnlyFile() { Close(); }

bool ReadOnlyFile::Open(const char* path) {
  Close();
  HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file, &size)) {
    ::CloseHandle(file);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  position_ = 0;
  size_ = static_cast<uint64_t>(size.QuadPart);
  return true;
}

void ReadOnlyFile::Close() {
  if (handle_ != -1) ::CloseHandle(AsHandle(handle_));
  handle_ = -1;
}

size_t ReadOnlyFile::Read(void* buffer, size_t count) {
  if (handle_ == -1 || position_ >= size_) return 0;
  LARGE_INTEGER target;
  target.QuadPart = static_cast<LONGLONG>(position_);
  if (!::SetFilePointerEx(AsHandle(handle_), target, nullptr, FILE_BEGIN)) return 0;
  char* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const size_t left = count - done;
    const DWORD ask = left > kMaxReadPerCall ? kMaxReadPerCall : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!::ReadFile(AsHandle(handle_), out + done, ask, &got, nullptr) || got == 0) break;
    done += got;
    position_ += got;
  }
  return done;
}

void ReadOnlyFile::Seek(uint64_t position) { position_ = position; }

}  // namespace klyra::platform
