// Reading one line of an answer: bytes up to carriage return and line feed.
// In: an open connection; out: the line without its ending, written into the
// caller's string (whose room is reused from line to line).
#pragma once

#include <string>

#include "net/socket_connection.h"

namespace klyra {

// A line feed not preceded by a carriage return is an ordinary character. A
// carriage return followed by another byte gives the fixed text
// "<NEWLINE_EXPECTED>" (that byte is consumed). Returns false, leaving the rest
// of the line unread, when the line grows beyond kMaxLineBytes.
bool ReadLine(SocketConnection& connection, std::string& line);

}  // namespace klyra
