#include "server/cluster/redirector.h"

#include <stdexcept>
#include <utility>

#include "server/cluster/cluster_error.h"

namespace klyra::server {
namespace {

// FNV-1a over the client id, a separator and the server's key, then the
// SplitMix64 finaliser, so that ranks of neighbouring ids are unrelated.
uint64_t Rank(std::string_view clientId, const std::string& serverKey) {
  uint64_t hash = 14695981039346656037u;
  const auto add = [&hash](char c) { hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211u; };
  for (const char c : clientId) add(c);
  add('\0');
  for (const char c : serverKey) add(c);
  hash ^= hash >> 30;
  hash *= 0xbf58476d1ce4e5b9u;
  hash ^= hash >> 27;
  hash *= 0x94d049bb133111ebu;
  return hash ^ (hash >> 31);
}

}  // namespace

Redirector::Redirector(std::vector<HostPort> servers, Usable usable)
    : servers_(std::move(servers)), usable_(std::move(usable)) {
  if (servers_.empty())
    throw ClusterError(ClusterErrorCode::kNoServers, "the redirector needs at least one server");
  for (const HostPort& server : servers_) {
    keys_.push_back(server.host + ":" + std::to_string(server.port));
  }
}

size_t Redirector::Choose(std::string_view clientId) const {
  // (rank, index) of the best server of all and of the best usable one.
  using Ranked = std::pair<uint64_t, size_t>;
  std::optional<Ranked> best;
  std::optional<Ranked> bestUsable;
  for (size_t i = 0; i < servers_.size(); ++i) {
    const Ranked ranked{Rank(clientId, keys_[i]), i};
    if (!best || ranked > *best) best = ranked;
    if ((!usable_ || usable_(i)) && (!bestUsable || ranked > *bestUsable)) bestUsable = ranked;
  }
  return (bestUsable ? *bestUsable : *best).second;
}

std::string Redirector::AnswerBody(std::string_view clientId) const {
  const HostPort& server = servers_[Choose(clientId)];
  return server.host + "\n" + std::to_string(server.port);
}

}  // namespace klyra::server
