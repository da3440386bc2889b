// HOST[:PORT] texts of the command line. In: the text and the port to assume
// when none is written; out: the host (1 to 127 characters, no blank or colon)
// and a port from 1 to 65535, or a message naming what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace klyra::cli {

struct HostAddress {
  std::string host;
  int32_t port = 0;
};

// The longest host the SDK's settings accept (its fields hold 128 characters
// with the terminator).
constexpr size_t kMaxHostLength = 127;

// Fills address from text; on failure returns the message and leaves address
// unchanged.
std::optional<std::string> ParseHostAddress(const std::string& text, int32_t defaultPort,
                                            HostAddress& address);

}  // namespace klyra::cli
