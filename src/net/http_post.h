// The HTTP/1.0 exchange that carries every service request, and the answer
// reading it shares with the redirector query: bounds on what a peer may send,
// body lengths, answer lines and the status line. In: an open connection and
// the request document; out: the answer body and a result code. Functions of
// one connection, used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/error_text.h"
#include "net/socket_connection.h"
#include "net/url_encode.h"

namespace klyra {

// Bounds on what a peer may send in an answer, so that outside input never
// makes the client allocate or loop without end.

// A status, header or chunk-size line; real ones are well under 1 KiB, and
// common servers refuse header lines beyond 8 KiB themselves.
constexpr size_t kMaxLineBytes = 8 * 1024;

// Header lines in one answer, the status line included.
constexpr size_t kMaxHeaderLines = 256;

// One answer body. The largest answer, a list of ten songs with their texts,
// is a few KiB; 16 MiB leaves room for any plausible service while keeping a
// lying Content-Length or chunk size from claiming the address space.
constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

// Chunks in one chunked body, empty ones included, so that a peer repeating
// "00" chunks cannot keep the reader busy for ever.
constexpr size_t kMaxChunks = 64 * 1024;

// Body lengths announced by a peer: a Content-Length value (decimal, read as
// atoi reads it) or a chunk size (hexadecimal, as "%x" reads it), or none when
// the text is no usable number.

// A Content-Length value. None when no digit follows the leading blanks and
// sign, when it is negative, or when it exceeds kMaxBodyBytes.
std::optional<size_t> ReadContentLength(const char* text);

// A chunk size. None when the text holds no hexadecimal digit or the size
// exceeds kMaxBodyBytes.
std::optional<size_t> ReadChunkSize(const char* text);

// One line of an answer: bytes up to carriage return and line feed, written
// without its ending into the caller's string (whose room is reused from line
// to line). A line feed not preceded by a carriage return is an ordinary character. A
// carriage return followed by another byte gives the fixed text
// "<NEWLINE_EXPECTED>" (that byte is consumed). Returns false, leaving the rest
// of the line unread, when the line grows beyond kMaxLineBytes.
bool ReadLine(SocketConnection& connection, std::string& line);

// The header block of an answer: line holds its first line (the status line),
// already read; visit sees it and every line after it up to the empty line,
// which ends the block (line is left empty). False when a line outgrows
// kMaxLineBytes or the block kMaxHeaderLines lines.
bool ReadHeaderLines(SocketConnection& connection, std::string& line,
                     const std::function<void(const std::string&)>& visit);

// Appends the next count bytes of the connection to out, whatever they are
// (a body or a chunk: the caller bounds count).
void AppendBytes(SocketConnection& connection, size_t count, std::string& out);

// An answer's status line split: the code text (between the first and second
// blank), the reason text (after the second blank, cut before "HTTP") and the
// status code read as atoi does.
struct StatusLine {
  std::string codeText;
  std::string reasonText;
  int32_t code;
};

// A missing blank leaves the part's start where the previous part started,
// so a line without blanks is both the code text and the reason text. The
// reason ends before the first "HTTP" found from the line's second character
// on: "HTTP/1.1 505 HTTP Version Not Supported" has an empty reason.
StatusLine SplitStatusLine(const std::string& line);

// Sends the document URL-encoded as the form field "request" of an HTTP/1.0
// POST to /klyra and reads the status line, the headers and a body of
// Content-Length bytes. Returns 0 for status 200; 6 for any other status, the
// body read all the same and "HTTP Error:<code> Error Message:<reason>" in
// error; 1, body untouched, when the status line is empty or no usable
// Content-Length came (none, not a number, negative, beyond kMaxBodyBytes) or
// a line or the header block outgrew its bound. Socket failures and time-outs
// pass through as the connection's exceptions.
int32_t HttpPost(SocketConnection& connection, const std::string& document, std::string& body,
                 ErrorText& error);

}  // namespace klyra
