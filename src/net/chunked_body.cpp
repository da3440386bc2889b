#include "net/chunked_body.h"

#include <optional>

#include "net/http_limits.h"
#include "net/length_field.h"
#include "net/line_reader.h"

namespace klyra {

bool ReadChunkedBody(SocketConnection& connection, std::string& body) {
  std::string line;
  if (!ReadLine(connection, line)) return false;
  for (size_t chunks = 0; line != "0"; ++chunks) {
    const std::optional<size_t> size = ReadChunkSize(line.c_str());
    if (!size || *size > kMaxRedirectorBodyBytes - body.size() || chunks == kMaxChunks)
      return false;
    for (size_t i = 0; i < *size; ++i) body += connection.ReadByte();
    // The line end after the data, not examined.
    connection.ReadByte();
    connection.ReadByte();
    if (!ReadLine(connection, line)) return false;
  }
  return true;
}

}  // namespace klyra
