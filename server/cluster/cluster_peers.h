// The other nodes of a cluster and whether each is ready. In: "K/N@HOST:PORT"
// texts (a node of shard K of N at that address), a check interval; out: the
// nodes of each shard, whether each answered its last GET /readyz with 200
// (not before its first check), and whether a connecting address is one of
// theirs. One checking thread per peer, ended with the object; the rest is
// immutable after construction: any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/cluster/node_health.h"
#include "server/cluster/redirector.h"
#include "server/cluster/shard_set.h"

namespace klyra::server {

struct Peer {
  ShardId shard;
  HostPort address;
};

// "K/N@HOST[:PORT]" (port 8090 when none is written); raises ClusterError
// naming the text.
Peer ParsePeer(const std::string& text, uint16_t defaultPort);
std::string PeerText(const Peer& peer);

class ClusterPeers {
 public:
  using LogLine = std::function<void(const std::string&)>;

  // Raises ClusterError when a peer's shard count differs from
  // count, or a peer's host does not resolve.
  ClusterPeers(std::vector<Peer> peers, uint32_t count, std::chrono::milliseconds interval,
               LogLine log = nullptr);

  size_t Size() const { return peers_.size(); }
  const Peer& At(size_t peer) const { return peers_[peer]; }
  // The peers of shard index, in the order given.
  std::vector<size_t> NodesOf(uint32_t shard) const;
  bool Ready(size_t peer) const { return !health_ || health_->Healthy(peer); }
  // Skips the peer until its next readiness check passes.
  void MarkFailed(size_t peer);
  // Whether address (numeric, as a connection's peer shows it) is a peer's.
  bool Admits(const std::string& address) const;

 private:
  std::vector<Peer> peers_;
  std::set<std::string> addresses_;  // every address the peers' hosts resolve to
  std::unique_ptr<NodeHealth> health_;
};

}  // namespace klyra::server
