/*
 * Keeps a node's own row alive in the shared member table and copies the other rows into
 * ClusterPeers. Start runs one Step on the caller's thread and then hands the same two state
 * variables to a thread that repeats Step at each refresh. Stop ends that thread before it removes
 * the row. A StoreError leaves the peers as last read and the next refresh tries again.
 */
#include "server/cluster/cluster_membership.h"

#include <sstream>

#include "net/address_text.h"
#include "server/catalogue/catalogue_store.h"

namespace klyra::server {

std::vector<MemberPeer> PeersOfMembers(const std::vector<MemberRow>& rows,
                                       const std::string& self) {
  std::vector<MemberPeer> peers;
  for (const MemberRow& row : rows) {
    if (row.address == self) continue;
    try {
      const klyra::HostAndPort address = klyra::ParseHostPort(row.address, 0);
      std::istringstream shards(row.shards);
      // A row with shards "1/4,3/4" gives two peers that share address, readiness and renewal
      // count.
      for (std::string text; std::getline(shards, text, ',');) {
        peers.push_back(MemberPeer{Peer{ParseShardId(text), HostPort{address.host, address.port}},
                                   row.ready, row.renewals});
      }
    } catch (const ClusterError&) {
      // A row this version cannot read names no peer it could ask.
      continue;
    } catch (const klyra::AddressTextError&) {
      continue;
    }
  }
  return peers;
}

ClusterMembership::ClusterMembership(MemberTable& table, ClusterPeers& peers, std::string self,
                                     const ShardSet& shards, std::function<bool()> ready,
                                     MembershipSettings settings, LogLine log)
    : table_(table),
      peers_(peers),
      self_(std::move(self)),
      shards_(shards.Text()),
      ready_(std::move(ready)),
      settings_(settings),
      log_(std::move(log)) {}

ClusterMembership::~ClusterMembership() { Stop(); }

void ClusterMembership::Start() {
  bool wasReady = false;
  auto renewed = std::chrono::steady_clock::time_point();
  Step(wasReady, renewed);
  thread_ = std::thread([this, wasReady, renewed]() mutable {
    // The mutex is released while Step runs, so Stop can set stopping_ without waiting for the
    // database. wait_for tests the flag before it sleeps, so a stop requested during Step is not
    // missed.
    MutexLock lock(mutex_);
    while (!wake_.wait_for(lock.Native(), settings_.refresh,
                           [this]() REQUIRES(mutex_) { return stopping_; })) {
      lock.Native().unlock();
      Step(wasReady, renewed);
      lock.Native().lock();
    }
  });
}

void ClusterMembership::Stop() {
  {
    MutexLock lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (!thread_.joinable()) return;
  // The join comes before Leave; a Step still running could otherwise renew the row after its
  // removal.
  thread_.join();
  try {
    table_.Leave(self_);
  } catch (const StoreError& error) {
    // The row lapses with its lease instead.
    if (log_) log_(std::string("could not leave the member table: ") + error.what());
  }
}

void ClusterMembership::Step(bool& wasReady, std::chrono::steady_clock::time_point& renewed) {
  const auto now = std::chrono::steady_clock::now();
  const bool ready = ready_ ? ready_() : true;
  try {
    // With the default settings a renewal is due after 2000 ms, about every fourth refresh; a
    // change of readiness is written at the next one.
    if (ready != wasReady || now - renewed >= settings_.lease / 3) {
      table_.Renew(MemberRow{self_, shards_, ready, 0, 0}, settings_.lease);
      // Set only after Renew returned, so a failed renewal is due again at the next refresh.
      renewed = now;
      wasReady = ready;
    }
    // If Members raises, Update is not reached and the peers stay as they were.
    peers_.Update(PeersOfMembers(table_.Members(), self_));
    if (failing_ && log_) log_("the member table answers again");
    failing_ = false;
  } catch (const StoreError& error) {
    if (!failing_ && log_) {
      log_(std::string("cannot reach the member table (the last members read are asked): ") +
           error.what());
    }
    failing_ = true;
  }
}

}  // namespace klyra::server
