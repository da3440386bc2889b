#include "net/redirector.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/number_text.h"
#include "net/http_post.h"

namespace klyra {

bool ReadChunkedBody(SocketConnection& connection, std::string& body) {
  std::string line;
  if (!ReadLine(connection, line)) return false;
  for (size_t chunks = 0; line != "0"; ++chunks) {
    const std::optional<size_t> size = ReadChunkSize(line.c_str());
    if (!size || *size > kMaxRedirectorBodyBytes - body.size() || chunks == kMaxChunks)
      return false;
    AppendBytes(connection, *size, body);
    // The line end after the data, not examined.
    connection.ReadByte();
    connection.ReadByte();
    if (!ReadLine(connection, line)) return false;
  }
  return true;
}

namespace {

// Characters after the line feed that make up the port text.
constexpr size_t kPortCharacters = 6;

}  // namespace

RedirectorTarget ApplyRedirectorBody(const std::string& body, ServerAddress& server) {
  const char* text = body.c_str();
  const size_t textLength = std::strlen(text);
  const char* lineFeed = static_cast<const char*>(std::memchr(text, '\n', textLength));
  const size_t hostLength = lineFeed != nullptr ? static_cast<size_t>(lineFeed - text) : textLength;
  if (!server.SetHost(text, hostLength)) return RedirectorTarget::kHostTooLong;
  if (lineFeed == nullptr) return RedirectorTarget::kHostOnly;

  char portText[1 + kPortCharacters + 1] = {};
  std::memcpy(portText, lineFeed, std::min(textLength - hostLength, sizeof(portText) - 1));
  server.SetPort(ReadDecimal(portText));
  return RedirectorTarget::kHostAndPort;
}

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
  return ReadHeaderLines(connection, line, [&headers](const std::string& header) {
    if (header == kChunkedLine) headers.chunked = true;
    if (header.compare(0, kLengthPrefixLength, kLengthPrefix) == 0) {
      headers.lengthText = header.substr(kLengthPrefixLength);
    }
  });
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
  AppendBytes(connection, *length, body);
  return RedirectorAnswer::kBody;
}

}  // namespace klyra
