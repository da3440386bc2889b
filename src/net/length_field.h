// Reading a body length announced by a peer: a Content-Length value (decimal,
// read as atoi reads it) or a chunk size (hexadecimal, as "%x" reads it). In: a
// zero-terminated text; out: the length, or none when it is no usable number.
#pragma once

#include <cstddef>
#include <optional>

namespace klyra {

// A Content-Length value. None when no digit follows the leading blanks and
// sign, when it is negative, or when it exceeds kMaxBodyBytes.
std::optional<size_t> ReadContentLength(const char* text);

// A chunk size. None when the text holds no hexadecimal digit or the size
// exceeds kMaxBodyBytes.
std::optional<size_t> ReadChunkSize(const char* text);

}  // namespace klyra
