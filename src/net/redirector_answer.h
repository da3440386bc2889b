// Reading a redirector's answer. In: a connection whose query has been sent;
// out: the answer body (chunked or by Content-Length) in the caller's string.
// The status line is not examined: a 404 or 500 answer's body is used too.
#pragma once

#include <string>

#include "net/socket_connection.h"

namespace klyra {

enum class RedirectorAnswer {
  kBody,      // body holds the answer's body
  kNoLength,  // neither "Transfer-Encoding: chunked" nor Content-Length came
  kRefused,   // a body, chunk size, line or header block beyond its bound
};

// Only the exact line "Transfer-Encoding: chunked" selects chunked reading;
// otherwise the last "Content-Length:" header gives the body's length.
RedirectorAnswer ReadRedirectorAnswer(SocketConnection& connection, std::string& body);

}  // namespace klyra
