// A node's membership of a cluster kept in the PostgreSQL catalogue. In: the
// member table, the node's address as the others reach it, its shards,
// whether it is ready now, and the peers to keep in step; out: the node's
// row renewed every third of its lease, and the peers replaced by the other
// live members every refresh. Adding a replica is starting a node: the
// others ask it from their next refresh on; a node that stops leaves the
// table at once, and one that dies is no longer asked once its lease ends.
// While the database is unreachable the last members read stay, and the
// failure is logged once. One thread of its own between Start and Stop;
// the table and peers must outlive it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "server/catalogue/member_table.h"
#include "server/cluster/cluster_peers.h"
#include "server/cluster/shard_set.h"

namespace klyra::server {

struct MembershipSettings {
  // How long a row stays live without renewal; renewed every third of it,
  // so that two renewals may fail before the others stop asking the node.
  std::chrono::milliseconds lease{6000};
  // How often the live members are read.
  std::chrono::milliseconds refresh{500};
};

// The peers that a member table's rows name, one per shard of each row,
// leaving out the row at self; rows whose shards do not read are skipped.
std::vector<MemberPeer> PeersOfMembers(const std::vector<MemberRow>& rows, const std::string& self);

class ClusterMembership {
 public:
  using LogLine = std::function<void(const std::string&)>;

  ClusterMembership(MemberTable& table, ClusterPeers& peers, std::string self,
                    const ShardSet& shards, std::function<bool()> ready,
                    MembershipSettings settings, LogLine log = nullptr);
  ~ClusterMembership();
  ClusterMembership(const ClusterMembership&) = delete;
  ClusterMembership& operator=(const ClusterMembership&) = delete;

  // Registers the node and reads the members once, then keeps both going
  // on the thread.
  void Start();
  // Ends the thread and removes the node's row.
  void Stop();

 private:
  // Renews the row when due or when readiness changed, then reads the
  // members. Logs the first failure of an outage and the recovery.
  void Step(bool& wasReady, std::chrono::steady_clock::time_point& renewed);

  MemberTable& table_;
  ClusterPeers& peers_;
  const std::string self_;
  const std::string shards_;
  std::function<bool()> ready_;
  const MembershipSettings settings_;
  LogLine log_;
  bool failing_ = false;  // touched by Start's thread, then the thread's
  Mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace klyra::server
