// Decoding a chunked redirector answer body. In: a connection positioned after the
// header block; out: the chunks' data joined into the caller's string.
#pragma once

#include <string>

#include "net/socket_connection.h"

namespace klyra {

// Reads chunk-size lines (hexadecimal as "%x" reads them, so an extension
// after ";" is ignored), each followed by that many data bytes and two
// discarded bytes, until a line that is exactly "0"; the trailer is not read.
// A line "00" does not end the body. Returns false when a size line holds no
// number, a line outgrows kMaxLineBytes, the body would exceed kMaxRedirectorBodyBytes
// or more than kMaxChunks chunks come.
bool ReadChunkedBody(SocketConnection& connection, std::string& body);

}  // namespace klyra
