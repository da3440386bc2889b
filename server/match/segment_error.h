// The match library's one error: what failed, as a code the caller can act
// on, and a message naming the file, field or block. Raised by the segment
// files and the segment set (and the lock under them); the matcher passes it
// on, and the server reports it at its boundary. Value type, thread-safe.
#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace klyra::server {

class SegmentError : public std::runtime_error {
 public:
  enum class Code {
    // A system call failed (open, write, mmap, fsync, a lock's set-up); the
    // message holds errno's text.
    kSystem,
    // Bytes on disk do not match their checksum, or contradict each other
    // (sizes and offsets that do not fit): the segment or manifest is left
    // out and its recordings indexed again from the catalogue.
    kCorruption,
    // Written by another format version, or for other keys or recordings:
    // nothing is wrong with it, but it is rebuilt all the same.
    kMismatch,
    // The index directory is locked by another process.
    kInUse,
    // A segment would exceed what its postings can number (kMaxSegmentRows).
    kLimit,
  };

  SegmentError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
  // kSystem: `what` failed, with errno's text after it.
  static SegmentError System(const std::string& what) {
    return SegmentError(Code::kSystem, what + ": " + std::strerror(errno));
  }
  static SegmentError Corruption(const std::string& what) {
    return SegmentError(Code::kCorruption, what);
  }
  static SegmentError Mismatch(const std::string& what) {
    return SegmentError(Code::kMismatch, what);
  }
  Code code() const { return code_; }

 private:
  Code code_;
};

}  // namespace klyra::server
