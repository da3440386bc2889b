// The redirector's choice of identification server. In: the servers it hands
// out (host and port) and a client id; out: the answer body "host\nport".
// One client id always gets the same server, so its records keep talking to
// the server that made them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klyra::server {

struct HostPort {
  std::string host;
  uint16_t port = 0;
};

// "HOST:PORT" (the port 1 to 65535); nothing for other texts.
std::optional<HostPort> ParseHostPort(std::string_view text);

class Redirector {
 public:
  // servers must not be empty.
  explicit Redirector(std::vector<HostPort> servers);

  std::string AnswerBody(std::string_view clientId) const;

 private:
  std::vector<HostPort> servers_;
};

}  // namespace klyra::server
