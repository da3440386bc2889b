/*
 * Keeps two running totals per peer, open connections and body bytes, and checks and updates them
 * under one mutex so that no other call slips in between. Every successful take needs exactly one
 * matching return, since the subtractions have no floor.
 */
#include "server/http/peer_shares.h"

namespace klyra::server {

bool PeerShares::AddConnection(const std::string& peer) {
  MutexLock lock(mutex_);
  Share& share = shares_[peer];
  if (share.connections >= connectionsPerPeer_) {
    // Matters for a limit of zero: the lookup has just created an empty share, which would
    // otherwise stay behind.
    ForgetIdle(shares_.find(peer));
    return false;
  }
  ++share.connections;
  return true;
}

void PeerShares::RemoveConnection(const std::string& peer) {
  MutexLock lock(mutex_);
  const auto share = shares_.find(peer);
  if (share == shares_.end()) return;
  --share->second.connections;
  ForgetIdle(share);
}

bool PeerShares::TakeBytes(const std::string& peer, size_t bytes) {
  MutexLock lock(mutex_);
  Share& share = shares_[peer];
  // Subtracting avoids the wrap that share.bytes + bytes could hit. With a limit of 100 and 70
  // held, 30 fits and 31 does not.
  if (bytes > bytesPerPeer_ - share.bytes) return false;
  share.bytes += bytes;
  return true;
}

void PeerShares::GiveBytes(const std::string& peer, size_t bytes) {
  MutexLock lock(mutex_);
  const auto share = shares_.find(peer);
  if (share == shares_.end()) return;
  share->second.bytes -= bytes;
  ForgetIdle(share);
}

void PeerShares::ForgetIdle(std::unordered_map<std::string, Share>::iterator share) {
  if (share != shares_.end() && share->second.connections == 0 && share->second.bytes == 0) {
    shares_.erase(share);
  }
}

}  // namespace klyra::server
