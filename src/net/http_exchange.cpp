#include "net/http_exchange.h"

#include <algorithm>
#include <optional>

#include "base/result_code.h"
#include "net/http_limits.h"
#include "net/length_field.h"
#include "net/status_line.h"

namespace klyra {
namespace {

constexpr char kRequestHead[] =
    "POST /klyra HTTP/1.0\r\nContent-Type:application/x-www-form-urlencoded\r\nContent-Length:";
constexpr char kFieldName[] = "request=";
constexpr size_t kFieldNameLength = sizeof(kFieldName) - 1;

// "Content-Length" at the very start of the line, exact case.
constexpr char kLengthName[] = "Content-Length";
constexpr size_t kLengthNameLength = sizeof(kLengthName) - 1;

// Growth in steps for bodies that are announced large but may never arrive.
constexpr size_t kInitialBodyRoom = 64 * 1024;

std::string BuildRequest(const std::string& document) {
  const std::string encoded = UrlEncode(document.data(), document.size());
  std::string request = kRequestHead;
  request += std::to_string(encoded.size() + kFieldNameLength);
  request += "\r\n\r\n";
  request += kFieldName;
  request += encoded;
  return request;
}

void Send(SocketConnection& connection, const std::string& request) {
  for (char byte : request) connection.WriteByte(byte);
  connection.Flush();
}

// The value of a Content-Length line: the text after the name and the one
// character that follows it (normally the colon).
std::string LengthValue(const std::string& line) {
  return line.size() > kLengthNameLength + 1 ? line.substr(kLengthNameLength + 1) : std::string();
}

// Reads header lines up to the empty line, starting with the status line as
// the current line. The last Content-Length wins. False when a line or the
// block outgrows its bound.
bool ReadHeaders(SocketConnection& connection, std::string& line,
                 std::optional<std::string>& lengthText) {
  for (size_t lines = 1;; ++lines) {
    if (line.compare(0, kLengthNameLength, kLengthName) == 0) lengthText = LengthValue(line);
    if (!ReadLine(connection, line)) return false;
    if (line.empty()) return true;
    if (lines == kMaxHeaderLines) return false;
  }
}

std::string ReadBody(SocketConnection& connection, size_t length) {
  std::string buffer;
  buffer.reserve(std::min(length, kInitialBodyRoom));
  for (size_t i = 0; i < length; ++i) buffer += connection.ReadByte();
  // The body is a text: a zero byte ends it.
  return std::string(buffer.c_str());
}

}  // namespace

int32_t HttpPost(SocketConnection& connection, const std::string& document, std::string& body,
                 ErrorText& error) {
  Send(connection, BuildRequest(document));

  std::string line;
  if (!ReadLine(connection, line) || line.empty()) return kFailure;
  const StatusLine status = SplitStatusLine(line);

  std::optional<std::string> lengthText;
  if (!ReadHeaders(connection, line, lengthText) || !lengthText) return kFailure;
  const std::optional<size_t> length = ReadContentLength(lengthText->c_str());
  if (!length) return kFailure;

  body = ReadBody(connection, *length);
  if (status.code == 200) return kSuccess;
  error.Format("HTTP Error:%s Error Message:%s", status.codeText.c_str(),
               status.reasonText.c_str());
  return kHttpError;
}

}  // namespace klyra
