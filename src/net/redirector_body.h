// Taking the server's host and port from a redirector's answer body. In: the
// body (a text: a zero byte ends it), the caller's host field and its room
// (terminator included), the caller's port; out: the fields rewritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace klyra {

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

}  // namespace klyra
