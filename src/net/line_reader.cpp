#include "net/line_reader.h"

#include "net/http_limits.h"

namespace klyra {

bool ReadLine(SocketConnection& connection, std::string& line) {
  line.clear();
  for (char byte; (byte = connection.ReadByte()) != '\r';) {
    if (line.size() == kMaxLineBytes) return false;
    line += byte;
  }
  if (connection.ReadByte() != '\n') line = "<NEWLINE_EXPECTED>";
  return true;
}

}  // namespace klyra
