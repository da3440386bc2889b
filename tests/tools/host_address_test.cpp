/*
 * Checks ParseHostAddress, which splits a host with an optional port, uses the default passed in
 * when no port is given, and returns a problem text, or nothing on success.
 */
#include "host_address.h"

#include <gtest/gtest.h>

#include <string>

namespace klyra::cli {
namespace {

TEST(HostAddressTest, ParsesHostAndPort) {
  const struct {
    const char* text;
    bool ok;
    const char* host;
    int32_t port;
  } cases[] = {
      {"127.0.0.1:8090", true, "127.0.0.1", 8090},
      {"id.klyra.net", true, "id.klyra.net", 80},
      {"my_host-2:65535", true, "my_host-2", 65535},
      {"host:1", true, "host", 1},
      {"", false, "", 0},
      {":8090", false, "", 0},
      {"host:", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:80x", false, "", 0},
      {"host:-1", false, "", 0},
      {"host:8090:1", false, "", 0},
      {"bad host", false, "", 0},
      {"host/path", false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // These start values show up again for each refused text, which proves that a failed parse
    // leaves the caller's address untouched. The port 7 differs from the default 80, so a default
    // written too early would show.
    HostAddress address{"unchanged", 7};
    const auto problem = ParseHostAddress(c.text, 80, address);
    EXPECT_EQ(!problem.has_value(), c.ok);
    EXPECT_EQ(address.host, c.ok ? c.host : "unchanged");
    EXPECT_EQ(address.port, c.ok ? c.port : 7);
  }
}

TEST(HostAddressTest, HostLengthBoundOfTheSettings) {
  HostAddress address;
  // A host of exactly kMaxHostLength characters passes; one more is refused, with the limit in the
  // message.
  EXPECT_FALSE(ParseHostAddress(std::string(kMaxHostLength, 'a'), 80, address).has_value());
  const auto problem = ParseHostAddress(std::string(kMaxHostLength + 1, 'a') + ":80", 80, address);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("127"), std::string::npos) << *problem;
}

}  // namespace
}  // namespace klyra::cli
