#include "net/redirector_body.h"

#include <algorithm>
#include <cstring>

#include "base/number_text.h"

namespace klyra {
namespace {

// Characters after the line feed that make up the port text.
constexpr size_t kPortCharacters = 6;

}  // namespace

RedirectorTarget ApplyRedirectorBody(const std::string& body, char* host, size_t hostRoom,
                                     int32_t& port) {
  const char* text = body.c_str();
  const size_t textLength = std::strlen(text);
  const char* lineFeed = static_cast<const char*>(std::memchr(text, '\n', textLength));
  const size_t hostLength = lineFeed != nullptr ? static_cast<size_t>(lineFeed - text) : textLength;
  if (hostLength >= hostRoom) return RedirectorTarget::kHostTooLong;

  std::memcpy(host, text, hostLength);
  host[hostLength] = '\0';
  if (lineFeed == nullptr) return RedirectorTarget::kHostOnly;

  char portText[1 + kPortCharacters + 1] = {};
  std::memcpy(portText, lineFeed, std::min(textLength - hostLength, sizeof(portText) - 1));
  port = ReadDecimal(portText);
  return RedirectorTarget::kHostAndPort;
}

}  // namespace klyra
