/*
 * Holds the cluster's other nodes, tells which may be asked and recognises their addresses. A
 * fixed list is resolved once in the constructor and its readiness comes from NodeHealth; a member
 * list is replaced as a whole by Update and its readiness comes from the rows and the marks
 * MarkFailed leaves. Whether health_ is set decides between the two. The entries, addresses and
 * marks are shared under one mutex, and callers receive copies.
 */
#include "server/cluster/cluster_peers.h"

#include <netdb.h>
#include <sys/socket.h>

#include <boost/asio/ip/address.hpp>
#include <stdexcept>

#include "net/address_text.h"
#include "server/cluster/cluster_error.h"

namespace klyra::server {
namespace {

// The numeric addresses host resolves to, as boost writes them.
std::set<std::string> AddressesOf(const std::string& host) {
  std::set<std::string> found;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) {
    throw ClusterError(ClusterErrorCode::kUnresolvablePeer,
                       "the peer host " + host + " does not resolve");
  }
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    char text[NI_MAXHOST];
    // NI_NUMERICHOST asks for the address in digits, with no reverse lookup of a name.
    if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0,
                    NI_NUMERICHOST) != 0) {
      continue;
    }
    boost::system::error_code error;
    const boost::asio::ip::address address = boost::asio::ip::make_address(text, error);
    // Writing the address back through boost gives the spelling Admits compares with, and the set
    // drops duplicates.
    if (!error) found.insert(address.to_string());
  }
  freeaddrinfo(list);
  return found;
}

}  // namespace

Peer ParsePeer(const std::string& text, uint16_t defaultPort) {
  const size_t at = text.find('@');
  if (at == std::string::npos) {
    throw ClusterError(ClusterErrorCode::kBadPeer,
                       "'" + text.substr(0, 64) +
                           "' is not a peer: write K/N@HOST:PORT, such as 1/4@10.0.0.2:8090");
  }
  Peer peer;
  peer.shard = ParseShardId(text.substr(0, at));
  try {
    peer.address = klyra::ParseHostPort(text.substr(at + 1), defaultPort);
  } catch (const klyra::AddressTextError& error) {
    throw ClusterError(ClusterErrorCode::kBadPeer,
                       "peer " + text.substr(0, 64) + ": " + error.what());
  }
  return peer;
}

// A colon inside the host marks an IPv6 address. The text also serves as the key of failed_, so
// marks must be stored and looked up through this function.
std::string AddressText(const HostPort& address) {
  return klyra::HostPortText(
      {address.host, address.port, address.host.find(':') != std::string::npos});
}

std::string PeerText(const Peer& peer) {
  return ShardText(peer.shard) + "@" + AddressText(peer.address);
}

ClusterPeers::ClusterPeers(std::vector<Peer> peers, uint32_t count,
                           std::chrono::milliseconds interval, LogLine log)
    : count_(count), log_(log) {
  std::vector<HostPort> addresses;
  for (const Peer& peer : peers) {
    if (peer.shard.count != count) {
      throw ClusterError(ClusterErrorCode::kBadPeer,
                         "peer " + PeerText(peer) + " is of a catalogue split in " +
                             std::to_string(peer.shard.count) + ", this node's in " +
                             std::to_string(count));
    }
    const std::set<std::string> resolved = AddressesOf(peer.address.host);
    addresses_.insert(resolved.begin(), resolved.end());
    // Pushed in step with entries_, so index i means the same peer in NodeHealth and here;
    // ReadyLocked and MarkFailed depend on it.
    addresses.push_back(peer.address);
    entries_.push_back(Entry{peer, false, 0});
  }
  if (entries_.empty()) return;
  HealthSettings settings;
  settings.interval = interval;
  // The timeout follows the interval but not below 200 ms: an interval of 50 ms gets 200, one of
  // 1000 ms gets 1000.
  settings.timeout = std::max(interval, std::chrono::milliseconds(200));
  settings.check = AnswersReady;
  settings.healthyAtStart = false;
  health_ = std::make_unique<NodeHealth>(std::move(addresses), settings, std::move(log));
}

ClusterPeers::ClusterPeers(uint32_t count, LogLine log) : count_(count), log_(std::move(log)) {}

ClusterPeers::~ClusterPeers() = default;

void ClusterPeers::Update(const std::vector<MemberPeer>& members) {
  std::vector<Entry> entries;
  std::set<std::string> addresses;
  std::vector<std::string> lines;
  // Held until the new lists are in place, so a reader sees either the old members or the new
  // ones, not a mixture.
  MutexLock lock(mutex_);
  std::map<std::string, std::set<std::string>> resolved;
  for (const MemberPeer& member : members) {
    if (member.peer.shard.count != count_) {
      // Logged once: while a cluster grows, the other layout's nodes stay
      // members for a while.
      if (!strangers_.insert(PeerText(member.peer)).second) continue;
      lines.push_back("member " + PeerText(member.peer) + " is of a catalogue split in " +
                      std::to_string(member.peer.shard.count) + ", this node's in " +
                      std::to_string(count_) + ": not asked");
      continue;
    }
    const std::string& host = member.peer.address.host;
    if (resolved.count(host) == 0) {
      // Resolved once while the host stays a member, again after it left.
      const auto known = resolved_.find(host);
      if (known != resolved_.end()) {
        resolved[host] = known->second;
      } else {
        try {
          // A failed lookup stores nothing, so the host is looked up again at the next Update.
          resolved[host] = AddressesOf(host);
        } catch (const ClusterError& error) {
          lines.push_back(std::string(error.what()) + ": member " + PeerText(member.peer) +
                          " not asked");
          continue;
        }
      }
    }
    addresses.insert(resolved[host].begin(), resolved[host].end());
    entries.push_back(Entry{member.peer, member.ready, member.renewals});
  }
  // A member skipped after a failure stays skipped until it renews.
  std::map<std::string, int64_t> failed;
  for (const Entry& entry : entries) {
    const auto mark = failed_.find(AddressText(entry.peer.address));
    // A member marked at renewal count 7 stays skipped while its row still shows 7 and is free
    // again at 8. Marks of addresses no longer listed are not copied and so are dropped.
    if (mark != failed_.end() && mark->second >= entry.renewals) failed.insert(*mark);
  }
  entries_ = std::move(entries);
  addresses_ = std::move(addresses);
  failed_ = std::move(failed);
  // Holds just the hosts used in this round, which is how a host that left is forgotten.
  resolved_ = std::move(resolved);
  for (const std::string& line : lines) {
    if (log_) log_(line);
  }
}

bool ClusterPeers::ReadyLocked(size_t i) const {
  if (health_) return health_->Healthy(i);
  const Entry& entry = entries_[i];
  const auto mark = failed_.find(AddressText(entry.peer.address));
  // A member needs both a row that says ready and no mark as recent as its renewal count.
  return entry.ready && (mark == failed_.end() || mark->second < entry.renewals);
}

std::vector<PeerState> ClusterPeers::All() const {
  MutexLock lock(mutex_);
  std::vector<PeerState> peers;
  for (size_t i = 0; i < entries_.size(); ++i) {
    peers.push_back(PeerState{entries_[i].peer, ReadyLocked(i)});
  }
  return peers;
}

std::vector<PeerState> ClusterPeers::NodesOf(uint32_t shard) const {
  MutexLock lock(mutex_);
  std::vector<PeerState> nodes;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].peer.shard.index == shard) {
      // Peers that are not ready are returned as well, so the caller has to look at the ready
      // flag. A shard without peers gives an empty list.
      nodes.push_back(PeerState{entries_[i].peer, ReadyLocked(i)});
    }
  }
  return nodes;
}

void ClusterPeers::MarkFailed(const Peer& peer) {
  MutexLock lock(mutex_);
  const std::string address = AddressText(peer.address);
  for (size_t i = 0; i < entries_.size(); ++i) {
    // A node that serves several shards has an entry for each; comparing addresses marks them
    // together.
    if (AddressText(entries_[i].peer.address) != address) continue;
    if (health_) {
      health_->MarkFailed(i);
    } else {
      // Keeps the count seen now, so that a later renewal, which raises it, lifts the mark.
      failed_[address] = entries_[i].renewals;
    }
  }
}

bool ClusterPeers::Admits(const std::string& address) const {
  MutexLock lock(mutex_);
  boost::system::error_code error;
  boost::asio::ip::address parsed = boost::asio::ip::make_address(address, error);
  if (error) return false;
  // An IPv4 peer that reached an IPv6 listener shows as ::ffff:a.b.c.d.
  if (parsed.is_v6() && parsed.to_v6().is_v4_mapped()) {
    parsed = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, parsed.to_v6());
  }
  // Readiness plays no part here: a peer marked as failed is still recognised.
  return addresses_.count(parsed.to_string()) != 0;
}

}  // namespace klyra::server
