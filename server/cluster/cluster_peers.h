// The other nodes of a cluster and whether each is ready. In: either a
// fixed list of "K/N@HOST:PORT" texts (a node of shard K of N at that
// address) with a check interval, or the live members of the catalogue's
// member table, given again at each read of it (cluster_membership.h);
// out: the nodes of each shard with their readiness, and whether a
// connecting address is one of theirs. A fixed list is checked by GET
// /readyz (one thread per peer, ended with the object; not ready before its
// first check); a member is ready as its row says. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/mutex.h"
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
// "HOST:PORT" ("[V6]:PORT").
std::string AddressText(const HostPort& address);

// A peer with its readiness, as a query sees it.
struct PeerState {
  Peer peer;
  bool ready = false;
};

// A live member of the member table, one entry per shard it serves.
struct MemberPeer {
  Peer peer;
  bool ready = false;
  int64_t renewals = 0;  // the row's renewal count: grows while it lives
};

class ClusterPeers {
 public:
  using LogLine = std::function<void(const std::string&)>;

  // A fixed list. Raises ClusterError when a peer's shard count differs
  // from count, or a peer's host does not resolve.
  ClusterPeers(std::vector<Peer> peers, uint32_t count, std::chrono::milliseconds interval,
               LogLine log = nullptr);
  // The members of the catalogue's table: none until the first Update.
  ClusterPeers(uint32_t count, LogLine log);
  ~ClusterPeers();

  // Replaces the members (a member table's node only) with the live ones
  // read now; members of another shard count are left out and logged.
  void Update(const std::vector<MemberPeer>& members);

  // Every peer, in the order given (a fixed list) or of address (members).
  std::vector<PeerState> All() const;
  // The peers of shard index.
  std::vector<PeerState> NodesOf(uint32_t shard) const;
  // Skips the peer: a fixed list's until its next readiness check passes,
  // a member until its row is renewed again.
  void MarkFailed(const Peer& peer);
  // Whether address (numeric, as a connection's peer shows it) is a peer's.
  bool Admits(const std::string& address) const;

 private:
  struct Entry {
    Peer peer;
    bool ready = false;
    int64_t renewals = 0;
  };
  // Whether entry i may be asked. Under mutex_.
  bool ReadyLocked(size_t i) const REQUIRES(mutex_);

  const uint32_t count_;
  LogLine log_;
  std::unique_ptr<NodeHealth> health_;  // a fixed list's checks; null for members
  mutable Mutex mutex_;
  // The peers, every address their hosts resolve to, and the members
  // skipped, by address, with their renewal count then.
  std::vector<Entry> entries_ GUARDED_BY(mutex_);
  std::set<std::string> addresses_ GUARDED_BY(mutex_);
  std::map<std::string, int64_t> failed_ GUARDED_BY(mutex_);
  // Host to addresses, for members.
  std::map<std::string, std::set<std::string>> resolved_ GUARDED_BY(mutex_);
  // Members of another shard count already logged.
  std::set<std::string> strangers_ GUARDED_BY(mutex_);
};

}  // namespace klyra::server
