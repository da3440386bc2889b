// Reading a redirector's answer and taking the server from it. In: a
// connection whose query has been sent; out: the answer body (chunked or by
// Content-Length) and the host and port it names. The status line is not
// examined: a 404 or 500 answer's body is used too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/socket_connection.h"

namespace klyra {

// Decodes a chunked answer body from a connection positioned after the header
// block, joining the chunks' data into the caller's string. Reads chunk-size lines (hexadecimal as
// "%x" reads them, so an extension after ";" is ignored), each followed by that many data bytes and
// two discarded bytes, until a line that is exactly "0"; the trailer is not read. A line "00" does
// not end the body. Returns false when a size line holds no number, a line outgrows kMaxLineBytes,
// the body would exceed kMaxBodyBytes or more than kMaxChunks chunks come.
bool ReadChunkedBody(SocketConnection& connection, std::string& body);

// The server's host and port taken from a redirector's answer body (a text: a
// zero byte ends it) into the caller's host field of hostRoom characters
// (terminator included) and port.
enum class RedirectorTarget {
  kHostAndPort,  // host from the text before the line feed, port after it
  kHostOnly,     // no line feed: host is the whole body, port unchanged
  kHostTooLong,  // the host does not fit the field; neither field touched
};

// The host is every character before the first line feed (a carriage return
// before it stays part of the host). The port is read as atoi reads the line
// feed and at most six characters after it, so "\n" alone gives port 0 and
// seven digits give the number of the first six.
RedirectorTarget ApplyRedirectorBody(const std::string& body, char* host, size_t hostRoom,
                                     int32_t& port);

enum class RedirectorAnswer {
  kBody,      // body holds the answer's body
  kNoLength,  // neither "Transfer-Encoding: chunked" nor Content-Length came
  kRefused,   // a length, chunk size, line or header block beyond its bound
};

// Only the exact line "Transfer-Encoding: chunked" selects chunked reading;
// otherwise the last "Content-Length:" header gives the body's length.
RedirectorAnswer ReadRedirectorAnswer(SocketConnection& connection, std::string& body);

}  // namespace klyra
