// Bounds on what a peer may send in an answer, so that outside input never
// makes the client allocate or loop without end. In: nothing; out: constants
// shared by the POST exchange and the redirector query.
#pragma once

#include <cstddef>

namespace klyra {

// A status, header or chunk-size line; real ones are well under 1 KiB, and
// common servers refuse header lines beyond 8 KiB themselves.
constexpr size_t kMaxLineBytes = 8 * 1024;

// Header lines in one answer, the status line included.
constexpr size_t kMaxHeaderLines = 256;

// One answer body. The largest answer, a list of ten songs with their texts,
// is a few KiB; 16 MiB leaves room for any plausible service while keeping a
// lying Content-Length or chunk size from claiming the address space.
constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

// A redirector's body: a host name for a field of 128 characters, a line
// feed and six port characters. 4 KiB is thirty times that and leaves room
// for a line or two of trailing text, which is ignored; a larger body, such
// as a page of nested markup, is no redirector answer.
constexpr size_t kMaxRedirectorBodyBytes = 4 * 1024;

// Chunks in one chunked body, empty ones included, so that a peer repeating
// "00" chunks cannot keep the reader busy for ever.
constexpr size_t kMaxChunks = 64 * 1024;

}  // namespace klyra
