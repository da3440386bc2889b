// The node library's error: a node that cannot be assembled from its
// options. Thrown by Node::Open with a code and a message naming the option
// to change; the program prints the message and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace klyra::server {

enum class NodeErrorCode {
  kNoClusterSecret,      // shards or peers given, no secret to talk to them with
  kUnresolvableHost,     // a listen or peer host name that does not resolve
  kNoIndexDirectory,     // a command that writes segments has nowhere to put them
  kNoAdvertisedAddress,  // a member listening on every address, none to register
  kIndexFolderNotEmpty,  // split-index into a folder that holds segments already
};

class NodeError : public std::runtime_error {
 public:
  NodeError(NodeErrorCode code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  NodeErrorCode Code() const { return code_; }

 private:
  NodeErrorCode code_;
};

}  // namespace klyra::server
