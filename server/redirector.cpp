/*
 * Splits a "HOST:PORT" text at its last colon, and picks a server for a client id by hashing the
 * id modulo the number of servers.
 */
#include "server/redirector.h"

#include <stdexcept>

namespace klyra::server {

std::optional<HostPort> ParseHostPort(std::string_view text) {
  // The last colon divides, so a host may hold colons itself: "::1:80" gives host "::1" and port
  // 80.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
    return std::nullopt;
  }
  uint32_t port = 0;
  for (const char c : text.substr(colon + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<uint32_t>(c - '0');
    // Tested after every digit, so port is at most 65535 before the next step and cannot overflow
    // 32 bits.
    if (port > 65535) return std::nullopt;
  }
  if (port == 0) return std::nullopt;
  return HostPort{std::string(text.substr(0, colon)), static_cast<uint16_t>(port)};
}

Redirector::Redirector(std::vector<HostPort> servers) : servers_(std::move(servers)) {
  // AnswerBody takes the hash modulo the size, which an empty list would make a division by zero.
  if (servers_.empty()) throw std::invalid_argument("the redirector needs at least one server");
}

std::string Redirector::AnswerBody(std::string_view clientId) const {
  // FNV-1a: a stable spread of client ids over the servers.
  uint32_t hash = 2166136261u;
  // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
  // change the hash.
  for (const char c : clientId) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  const HostPort& server = servers_[hash % servers_.size()];
  return server.host + "\n" + std::to_string(server.port);
}

}  // namespace klyra::server
