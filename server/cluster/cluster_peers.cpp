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
    if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0,
                    NI_NUMERICHOST) != 0) {
      continue;
    }
    boost::system::error_code error;
    const boost::asio::ip::address address = boost::asio::ip::make_address(text, error);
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

std::string PeerText(const Peer& peer) {
  return ShardText(peer.shard) + "@" +
         klyra::HostPortText({peer.address.host, peer.address.port,
                              peer.address.host.find(':') != std::string::npos});
}

ClusterPeers::ClusterPeers(std::vector<Peer> peers, uint32_t count,
                           std::chrono::milliseconds interval, LogLine log)
    : peers_(std::move(peers)) {
  std::vector<HostPort> addresses;
  for (const Peer& peer : peers_) {
    if (peer.shard.count != count) {
      throw ClusterError(ClusterErrorCode::kBadPeer,
                         "peer " + PeerText(peer) + " is of a catalogue split in " +
                             std::to_string(peer.shard.count) + ", this node's in " +
                             std::to_string(count));
    }
    const std::set<std::string> resolved = AddressesOf(peer.address.host);
    addresses_.insert(resolved.begin(), resolved.end());
    addresses.push_back(peer.address);
  }
  if (peers_.empty()) return;
  HealthSettings settings;
  settings.interval = interval;
  settings.timeout = std::max(interval, std::chrono::milliseconds(200));
  settings.check = AnswersReady;
  settings.healthyAtStart = false;
  health_ = std::make_unique<NodeHealth>(std::move(addresses), settings, std::move(log));
}

std::vector<size_t> ClusterPeers::NodesOf(uint32_t shard) const {
  std::vector<size_t> nodes;
  for (size_t i = 0; i < peers_.size(); ++i) {
    if (peers_[i].shard.index == shard) nodes.push_back(i);
  }
  return nodes;
}

void ClusterPeers::MarkFailed(size_t peer) {
  if (health_) health_->MarkFailed(peer);
}

bool ClusterPeers::Admits(const std::string& address) const {
  boost::system::error_code error;
  boost::asio::ip::address parsed = boost::asio::ip::make_address(address, error);
  if (error) return false;
  // An IPv4 peer that reached an IPv6 listener shows as ::ffff:a.b.c.d.
  if (parsed.is_v6() && parsed.to_v6().is_v4_mapped()) {
    parsed = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, parsed.to_v6());
  }
  return addresses_.count(parsed.to_string()) != 0;
}

}  // namespace klyra::server
