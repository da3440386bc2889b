#include "net/address_text.h"

#include <cctype>

namespace klyra {
namespace {

constexpr size_t kMaxPortDigits = 5;

[[noreturn]] void Refuse(std::string_view text, const std::string& why) {
  throw AddressTextError("'" + std::string(text) + "': " + why);
}

bool NameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// Hex digits, colons and the dots of an embedded IPv4 address.
bool Ipv6Character(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

uint16_t ParsePort(std::string_view text, std::string_view port, PortZero zero) {
  if (port.empty()) Refuse(text, "no port after ':'");
  if (port.size() > kMaxPortDigits) Refuse(text, "port out of range (1 to 65535)");
  uint32_t value = 0;
  for (const char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) Refuse(text, "port is not a number");
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  const uint32_t lowest = zero == PortZero::kAllowed ? 0 : 1;
  if (value < lowest || value > 65535) {
    Refuse(text, std::string("port out of range (") + (lowest == 0 ? "0" : "1") + " to 65535)");
  }
  return static_cast<uint16_t>(value);
}

void CheckHostLength(std::string_view text, std::string_view host) {
  if (host.empty()) Refuse(text, "no host");
  if (host.size() > kMaxAddressHostLength) {
    Refuse(text, "host longer than " + std::to_string(kMaxAddressHostLength) + " characters");
  }
}

}  // namespace

HostAndPort ParseHostPort(std::string_view text, uint16_t defaultPort, PortZero zero) {
  HostAndPort address;
  address.port = defaultPort;
  std::string_view rest;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) Refuse(text, "no ']' after the IPv6 address");
    const std::string_view host = text.substr(1, close - 1);
    CheckHostLength(text, host);
    for (const char c : host) {
      if (!Ipv6Character(c)) Refuse(text, "invalid character in the IPv6 address");
    }
    if (host.find(':') == std::string_view::npos) Refuse(text, "not an IPv6 address in brackets");
    address.host = std::string(host);
    address.ipv6 = true;
    rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') Refuse(text, "unexpected text after ']'");
  } else {
    const size_t colon = text.find(':');
    const std::string_view host = text.substr(0, colon);
    if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
      Refuse(text, "an IPv6 address needs brackets, as in [::1]:8090");
    }
    CheckHostLength(text, host);
    for (const char c : host) {
      if (!NameCharacter(c)) Refuse(text, "invalid character in the host name");
    }
    address.host = std::string(host);
    if (colon != std::string_view::npos) rest = text.substr(colon);
  }
  if (!rest.empty()) address.port = ParsePort(text, rest.substr(1), zero);
  return address;
}

std::string HostPortText(const HostAndPort& address) {
  const std::string host = address.ipv6 ? "[" + address.host + "]" : address.host;
  return host + ":" + std::to_string(address.port);
}

}  // namespace klyra
