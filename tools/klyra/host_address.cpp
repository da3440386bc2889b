/*
 * Splits an address at its first colon, checks the host and then the port, and stores both only
 * after every check has passed.
 */
#include "host_address.h"

#include <cctype>

namespace klyra::cli {
namespace {

bool ValidHostCharacter(char c) {
  // The cast is needed because isalnum is undefined for negative char values.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// Decimal 1 to 65535, digits only.
bool ParsePort(const std::string& text, int32_t& port) {
  // Five digits at most keep value at or below 99999, so the multiplication cannot overflow before
  // the range test.
  if (text.empty() || text.size() > 5) return false;
  int32_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = value;
  return true;
}

}  // namespace

std::optional<std::string> ParseHostAddress(const std::string& text, int32_t defaultPort,
                                            HostAddress& address) {
  const size_t colon = text.find(':');
  // Without a colon the length is npos and host is the whole text. In "a:1:2" the port text is
  // "1:2", which fails the digit test.
  const std::string host = text.substr(0, colon);
  if (host.empty()) return "missing host name in '" + text + "'";
  if (host.size() > kMaxHostLength) {
    return "host name longer than " + std::to_string(kMaxHostLength) + " characters";
  }
  for (char c : host) {
    if (!ValidHostCharacter(c)) return "invalid character in host name '" + host + "'";
  }
  int32_t port = defaultPort;
  if (colon != std::string::npos && !ParsePort(text.substr(colon + 1), port)) {
    return "invalid port in '" + text + "' (expected 1 to 65535)";
  }
  address.host = host;
  address.port = port;
  return std::nullopt;
}

}  // namespace klyra::cli
