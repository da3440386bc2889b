// One HTTP request from this node to another klyra-server, bounded in time:
// health checks and the requests between the nodes of a cluster. In: the
// peer's address, the request (method, target, extra headers, body) and a
// deadline for connecting, writing and reading together; out: the status
// and body, or nothing when the peer did not answer in time (refused,
// reset, silent). Blocks the calling thread; any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/cluster/redirector.h"

namespace klyra::server {

struct PeerRequest {
  std::string method = "GET";
  std::string target = "/";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType;
  std::string body;
};

struct PeerAnswer {
  int status = 0;
  std::string body;
};

std::optional<PeerAnswer> ExchangeWithPeer(const HostPort& peer, const PeerRequest& request,
                                           std::chrono::milliseconds deadline);

}  // namespace klyra::server
