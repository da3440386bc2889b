#include "net/address_text.h"

#include <gtest/gtest.h>

#include <string>

namespace klyra {
namespace {

constexpr uint16_t kDefault = 8090;

TEST(AddressTextTest, ParsesHostsAndPorts) {
  const struct {
    std::string text;
    PortZero zero;
    std::string host;
    uint16_t port;
    bool ipv6;
  } cases[] = {
      {"127.0.0.1:80", PortZero::kRefused, "127.0.0.1", 80, false},
      {"localhost", PortZero::kRefused, "localhost", kDefault, false},
      {"id-2.example_net.org:65535", PortZero::kRefused, "id-2.example_net.org", 65535, false},
      {"[::1]:8091", PortZero::kRefused, "::1", 8091, true},
      {"[::1]", PortZero::kRefused, "::1", kDefault, true},
      {"[fe80::1:2]:1", PortZero::kRefused, "fe80::1:2", 1, true},
      {"[::ffff:192.0.2.7]:9", PortZero::kRefused, "::ffff:192.0.2.7", 9, true},
      {"127.0.0.1:0", PortZero::kAllowed, "127.0.0.1", 0, false},
      {"[::1]:0", PortZero::kAllowed, "::1", 0, true},
      {"h:00080", PortZero::kRefused, "h", 80, false},
      {std::string(127, 'a'), PortZero::kRefused, std::string(127, 'a'), kDefault, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const HostAndPort address = ParseHostPort(c.text, kDefault, c.zero);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(address.ipv6, c.ipv6);
    // Written back, the address parses to itself.
    const HostAndPort again = ParseHostPort(HostPortText(address), 1, c.zero);
    EXPECT_EQ(again.host, c.host);
    EXPECT_EQ(again.port, c.port);
  }
}

TEST(AddressTextTest, RefusalsQuoteTheTextAndSayWhy) {
  const struct {
    std::string text;
    PortZero zero;
    const char* why;
  } cases[] = {
      {"", PortZero::kRefused, "no host"},
      {":80", PortZero::kRefused, "no host"},
      {"host:", PortZero::kRefused, "no port after ':'"},
      {"host:0", PortZero::kRefused, "port out of range (1 to 65535)"},
      {"host:65536", PortZero::kAllowed, "port out of range (0 to 65535)"},
      {"host:123456", PortZero::kRefused, "port out of range"},
      {"host:8o", PortZero::kRefused, "port is not a number"},
      {"host:-1", PortZero::kRefused, "port is not a number"},
      {"ho st", PortZero::kRefused, "invalid character in the host name"},
      {"host/path:80", PortZero::kRefused, "invalid character in the host name"},
      {"::1", PortZero::kRefused, "an IPv6 address needs brackets"},
      {"::1:80", PortZero::kRefused, "an IPv6 address needs brackets"},
      {"[::1", PortZero::kRefused, "no ']'"},
      {"[]:80", PortZero::kRefused, "no host"},
      {"[localhost]:80", PortZero::kRefused, "invalid character in the IPv6 address"},
      {"[1234]:80", PortZero::kRefused, "not an IPv6 address in brackets"},
      {"[::1]80", PortZero::kRefused, "unexpected text after ']'"},
      {"[::1]:", PortZero::kRefused, "no port after ':'"},
      {std::string(128, 'a'), PortZero::kRefused, "host longer than 127 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseHostPort(c.text, kDefault, c.zero);
      ADD_FAILURE() << "accepted";
    } catch (const AddressTextError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("'" + c.text + "': ", 0), 0u) << message;
      EXPECT_NE(message.find(c.why), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace klyra
