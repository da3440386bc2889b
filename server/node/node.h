// One identification node, assembled and recovered in one place: the
// catalogue store and its resident records, the matcher over the index
// segments, the follower, the cluster's peers and fan-out, the service, the
// status pages and the HTTP front. In: NodeOptions (addresses resolved, texts
// parsed) and a log that must outlive the node; out: a running node that
// answers on Port() until Stop or destruction. klyra-server serve, the
// server tests and the benchmarks all open their nodes here, so they run
// the node that ships. Open and Stop from one thread; the parts it hands
// out are thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/catalogue/catalogue_follower.h"
#include "server/catalogue/catalogue_store.h"
#include "server/cluster/cluster_peers.h"
#include "server/cluster/redirector.h"
#include "server/cluster/shard_set.h"
#include "server/http/http_server.h"
#include "server/match/fingerprint_frames.h"
#include "server/match/matcher.h"
#include "server/ops/request_log.h"
#include "server/service/identification_service.h"
#include "server/service/upload_gate.h"

namespace klyra::server {

struct NodeOptions {
  // A catalogue file or a postgresql:// URI (shared by nodes).
  std::string db;
  // Create a missing catalogue file.
  bool create = false;
  // As --index-dir (IndexDirectory): "" beside a catalogue file, "none" in memory.
  std::string indexDir;
  // Fingerprint frames of new recordings kept in memory before a segment.
  uint64_t flushRows = MatcherSettings{}.freshRows;
  // A numeric host; port 0 asks for any free port (Port() tells which).
  HostPort listen{"127.0.0.1", 8090};
  // The address the redirector names for this node; unset: the listen address.
  std::optional<HostPort> advertise;
  // The servers the redirector names, spread by client id; empty: this node.
  std::vector<HostPort> redirectTo;
  // Worker threads (WorkerThreads: 0 is the cores, 2 to 8).
  unsigned threads = 0;
  // Poll the catalogue for other nodes' recordings this often (0: never).
  unsigned syncMs = 250;
  // Health-check the redirectTo servers, and the peers, this often (0: never).
  unsigned healthMs = 500;
  // Client ids the catalogue does not list may upload: only when asked for,
  // whatever the listen address (a loopback one is where a server sits behind
  // a local reverse proxy).
  bool openUploads = false;
  unsigned uploadsPerMinute = 60;
  // All unlisted ids together (UploadRules; 0: no bound): half a per-id
  // minute's worth, so that new ids buy no more than one patient client.
  unsigned unlistedUploadsPerMinute = 30;
  // Fingerprint frames stored per day (UploadRules; 0: no bound): a day of
  // audio per listed key, six hours (three of the longest uploads, some
  // 7 MiB of fingerprint) for all unlisted ids together.
  uint64_t keyFramesPerDay = 24 * 3600 * 1000 / kFrameMs;
  uint64_t unlistedFramesPerDay = 6 * 3600 * 1000 / kFrameMs;
  size_t placesPerUploader = UploadRules{}.placesPerUploader;
  ServiceLimits service;
  // The front's limits; a bodyBytes of 0 takes service.BodyBytes(), and the
  // in-flight budget is at least one largest body.
  HttpLimits http = DefaultHttpLimits();
  // Shards served (empty: the whole catalogue) and the other nodes.
  std::vector<ShardId> shards;
  std::vector<Peer> peers;
  // As --cluster-secret-file (ClusterSecret::Load); a node with shards or
  // peers must have a secret.
  std::string clusterSecretFile;
  unsigned shardDeadlineMs = 800;
  // A sharded node on PostgreSQL without peers registers in the member
  // table with a lease this long, renewed every third of it.
  unsigned leaseMs = 6000;

  static HttpLimits DefaultHttpLimits();
};

class Node {
 public:
  // Opens the catalogue, loads the index, starts the front and the polling,
  // and announces the node on log. Raises NodeError for options that do not
  // fit together, StoreError and SegmentError for a catalogue or index that
  // cannot be opened, and the front's error for an address it cannot bind.
  static std::unique_ptr<Node> Open(const NodeOptions& options, RequestLog& log);

  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  uint16_t Port() const;
  // The catalogue as the service sees it (writes go through to the store).
  CatalogueStore& Store();
  Matcher& Index();
  CatalogueFollower& Follower();
  IdentificationService& Service();
  // Stops polling and the front; idempotent.
  void Stop();

  struct Parts;

 private:
  explicit Node(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace klyra::server
