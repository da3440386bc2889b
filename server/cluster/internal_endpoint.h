// The answers a node gives the other nodes of its cluster. In: POST
// /internal/candidates (a query of candidate_wire.h, answered from this
// node's own matcher: its vote peaks, its scores of chosen candidates, its
// matches) and POST /internal/recordings (a recording id: load
// the catalogue's recordings up to it, then answer); out: the page. Only a
// listed peer whose request is signed with the cluster's secret (once,
// recently: request_signature.h) is answered; any other request gets 403
// (also on a node that has no secret: it is in no cluster), and a query of
// more frames than the node's own query bound gets 400, as a client's would
// get CODE 10. Thread-safe; the matcher, peers and signature must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "server/cluster/cluster_peers.h"
#include "server/cluster/request_signature.h"
#include "server/http/http_server.h"
#include "server/match/matcher.h"

namespace klyra::server {

class InternalEndpoint {
 public:
  // Loads the catalogue's recordings up to recordingId into the matcher;
  // false when the catalogue could not be read.
  using LoadThrough = std::function<bool(int64_t recordingId)>;

  // peers and signature null: every request is refused. maxFrames: the
  // node's query bound (ServiceLimits::queryFrames).
  InternalEndpoint(const Matcher& matcher, const ClusterPeers* peers, RequestSignature* signature,
                   std::function<bool()> ready, LoadThrough load, size_t maxFrames);

  HttpPage Answer(const InternalRequest& request, ExchangeRecord& record) const;

 private:
  HttpPage Candidates(const std::string& body) const;

  const Matcher& matcher_;
  const ClusterPeers* peers_;
  RequestSignature* signature_;
  std::function<bool()> ready_;
  LoadThrough load_;
  const size_t maxFrames_;
};

}  // namespace klyra::server
