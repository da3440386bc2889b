// The POST exchange that carries every service request. In: an open
// connection that has carried nothing yet, the request document (any bytes);
// out: the answer body in the caller's string and a result code (0, 1, 6).
// The socket stays open; its owner closes it.
#pragma once

#include <cstdint>
#include <string>

#include "base/error_text.h"
#include "net/line_reader.h"
#include "net/socket_connection.h"
#include "net/url_encode.h"

namespace klyra {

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
