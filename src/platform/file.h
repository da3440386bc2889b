// Read-only access to one file for the audio input: open by path (8-bit text,
// as given by the host), read bytes at a 64-bit cursor, seek, query the size.
// Positions past the end are allowed; reads there return 0 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace klyra::platform {

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // False when the file cannot be opened for reading.
  bool Open(const char* path);
  // Reads up to count bytes at the cursor and advances it by what was read.
  size_t Read(void* buffer, size_t count);
  // Moves the cursor to an absolute position (the end of the file or beyond
  // is allowed).
  void Seek(uint64_t position);
  uint64_t Position() const { return position_; }
  // Size in bytes when the file was opened.
  uint64_t Size() const { return size_; }

 private:
  void Close();

  intptr_t handle_ = -1;
  uint64_t position_ = 0;
  uint64_t size_ = 0;
};

}  // namespace klyra::platform
