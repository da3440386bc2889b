// The cluster library's error: a code and a message naming the text, peer or
// shard at fault. Raised while a node is set up (shard and peer texts, the
// secret, the redirector's servers) and by a sharded search whose shard no
// node answered; a node's service turns the latter into an error answer.
#pragma once

#include <stdexcept>
#include <string>

namespace klyra::server {

enum class ClusterErrorCode {
  kBadShardText,      // not "K/N", or shards of different splits
  kBadPeer,           // not "K/N@HOST[:PORT]", or a split other than this node's
  kUnresolvablePeer,  // a peer's host name that does not resolve
  kNoServers,         // a redirector without a server to name
  kBadSecret,         // an unreadable secret file or a secret too short
  kBadCandidateWire,  // a candidates body that does not parse
  kShardUnanswered,   // no node of the shard answered within its deadline
  kCannotSign,        // the system's random source failed: no nonce to sign with
};

class ClusterError : public std::runtime_error {
 public:
  ClusterError(ClusterErrorCode code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  ClusterErrorCode Code() const { return code_; }

 private:
  ClusterErrorCode code_;
};

}  // namespace klyra::server
