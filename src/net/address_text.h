// Host-and-port texts as people write them on command lines: "host",
// "host:port", "192.0.2.7:80", "[::1]:8090" or "[::1]". In: the text and the
// port to assume when none is written; out: the host (brackets removed) and
// the port, or AddressTextError whose message quotes the text. Pure functions,
// safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/server_address.h"

namespace klyra {

struct HostAndPort {
  std::string host;
  uint16_t port = 0;
  bool ipv6 = false;  // written as a bracketed IPv6 literal
};

class AddressTextError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The longest host: what the SDK's host fields hold without the terminator.
inline constexpr size_t kMaxAddressHostLength = ServerAddress::kHostSize - 1;

enum class PortZero {
  kRefused,  // an address to connect to
  kAllowed,  // an address to listen on, where 0 asks for any free port
};

// Names: letters, digits, '-', '.' and '_'. IPv6 literals only in brackets
// (a bare "::1" cannot be told from a host and a port).
HostAndPort ParseHostPort(std::string_view text, uint16_t defaultPort,
                          PortZero zero = PortZero::kRefused);

// host:port, with brackets around an IPv6 host: the inverse of ParseHostPort.
std::string HostPortText(const HostAndPort& address);

}  // namespace klyra
