// What one peer (a connecting address) may hold of the HTTP front: its
// connections and the request body bytes it has in flight. In: the peer's
// numeric address with each connection and body piece; out: whether the
// connection or the bytes fit in the peer's share. A few stalled connections
// of one address then cannot take the whole body budget, nor thousands of
// them every descriptor. Thread-safe (one short lock per call).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "base/mutex.h"

namespace klyra::server {

class PeerShares {
 public:
  PeerShares(size_t connectionsPerPeer, size_t bytesPerPeer)
      : connectionsPerPeer_(connectionsPerPeer), bytesPerPeer_(bytesPerPeer) {}

  // Counts a connection of peer; false (nothing counted) beyond its share.
  bool AddConnection(const std::string& peer);
  void RemoveConnection(const std::string& peer);
  // Takes bytes of peer's share; false (nothing taken) when they do not fit.
  bool TakeBytes(const std::string& peer, size_t bytes);
  void GiveBytes(const std::string& peer, size_t bytes);

 private:
  struct Share {
    size_t connections = 0;
    size_t bytes = 0;
  };
  // Forgets a share that holds nothing, so that the table stays as small as
  // the peers connected now.
  void ForgetIdle(std::unordered_map<std::string, Share>::iterator share) REQUIRES(mutex_);

  const size_t connectionsPerPeer_;
  const size_t bytesPerPeer_;
  Mutex mutex_;
  std::unordered_map<std::string, Share> shares_ GUARDED_BY(mutex_);
};

}  // namespace klyra::server
