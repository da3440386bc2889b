#include "net/redirector_answer.h"

#include <optional>

#include "net/chunked_body.h"
#include "net/http_limits.h"
#include "net/length_field.h"
#include "net/line_reader.h"

namespace klyra {
namespace {

constexpr char kChunkedLine[] = "Transfer-Encoding: chunked";
constexpr char kLengthPrefix[] = "Content-Length:";
constexpr size_t kLengthPrefixLength = sizeof(kLengthPrefix) - 1;

struct HeaderBlock {
  bool chunked = false;
  std::optional<std::string> lengthText;
};

// Header lines up to the empty line, starting with the status line as the
// current line. False when a line or the block outgrows its bound.
bool ReadHeaders(SocketConnection& connection, HeaderBlock& headers) {
  std::string line;
  if (!ReadLine(connection, line)) return false;
  for (size_t lines = 1; !line.empty(); ++lines) {
    if (lines > kMaxHeaderLines) return false;
    if (line == kChunkedLine) headers.chunked = true;
    if (line.compare(0, kLengthPrefixLength, kLengthPrefix) == 0) {
      headers.lengthText = line.substr(kLengthPrefixLength);
    }
    if (!ReadLine(connection, line)) return false;
  }
  return true;
}

}  // namespace

RedirectorAnswer ReadRedirectorAnswer(SocketConnection& connection, std::string& body) {
  HeaderBlock headers;
  if (!ReadHeaders(connection, headers)) return RedirectorAnswer::kRefused;
  if (headers.chunked) {
    return ReadChunkedBody(connection, body) ? RedirectorAnswer::kBody : RedirectorAnswer::kRefused;
  }
  if (!headers.lengthText) return RedirectorAnswer::kNoLength;
  const std::optional<size_t> length = ReadContentLength(headers.lengthText->c_str());
  if (!length || *length > kMaxRedirectorBodyBytes) return RedirectorAnswer::kRefused;
  for (size_t i = 0; i < *length; ++i) body += connection.ReadByte();
  return RedirectorAnswer::kBody;
}

}  // namespace klyra
