// The redirector's choice of identification server. In: the servers (host
// and port), optionally whether each is usable now, and a client id; out:
// the answer body "host\nport", the same for a client while its server is
// usable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/address_text.h"

namespace klyra::server {

// The one host-and-port type of the SDK's tools and the server
// (net/address_text.h), under the name the server's code uses.
using HostPort = HostAndPort;

// Rendezvous hashing: each client id ranks every server by a hash of the
// pair and gets the best-ranked usable one. So a client keeps its server,
// and its records the server that made them; a failing server's clients
// spread evenly over the others and return when it recovers; an added
// server takes about 1/n of the clients.
class Redirector {
 public:
  // Whether servers[index] may be handed out now (NodeHealth::Healthy).
  using Usable = std::function<bool(size_t index)>;

  // servers must not be empty. Without usable every server is usable; when
  // none is, the best-ranked of all is named (a client then fails with a
  // network error rather than with an unusable answer).
  explicit Redirector(std::vector<HostPort> servers, Usable usable = nullptr);

  // The index of the server for clientId.
  size_t Choose(std::string_view clientId) const;
  std::string AnswerBody(std::string_view clientId) const;

 private:
  std::vector<HostPort> servers_;
  std::vector<std::string> keys_;  // "host:port" of each server, its hash identity
  Usable usable_;
};

}  // namespace klyra::server
