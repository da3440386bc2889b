// The status page for a person: catalogue size, readiness, recent
// identifications, the nodes the redirector hands out and a plot of recent
// latencies. In: a snapshot of the server's state; out: one HTML document
// with its style and script inline (no external assets), the snapshot
// rendered in it, every catalogue and client text HTML-escaped. Its script
// reads GET /status.json (StatusJson, the same snapshot) every two seconds
// and redraws. Pure functions: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/ops/recent_identifications.h"

namespace klyra::server {

struct NodeStatus {
  std::string address;  // host:port as handed out
  bool healthy = true;
};

// A node of the cluster as this node sees it.
struct ClusterPeerView {
  std::string peer;  // K/N@host:port
  bool ready = false;
};

// A node's part of a catalogue split in shards.
struct ClusterView {
  std::string shards;            // those served here: "0/4,2/4", or "all"
  uint32_t shardCount = 1;       // N
  std::vector<uint32_t> served;  // the indices of those served here
  size_t heldRecordings = 0;     // in this node's matcher
  std::vector<ClusterPeerView> peers;
  std::vector<uint64_t> gaps;  // per shard: answers that lacked it
  uint64_t failovers = 0;      // node requests that failed, the next node then asked
};

struct StatusSnapshot {
  std::string role;       // "node" or "redirector"
  bool ready = true;      // GET /readyz would answer 200
  std::string readiness;  // its short reason
  // False for the redirector, which holds no catalogue: the page and its
  // JSON then show no catalogue or index figures.
  bool hasCatalogue = true;
  size_t songs = 0;
  size_t recordings = 0;
  size_t indexEntries = 0;
  std::vector<RecentIdentification> recent;  // oldest first
  std::vector<NodeStatus> nodes;             // empty when the node redirects only to itself
  std::optional<ClusterView> cluster;        // a node's shards and peers
};

// Text as HTML character data or attribute value: & < > " ' escaped, bytes
// that are not UTF-8 replaced by U+FFFD.
std::string HtmlEscaped(const std::string& text);

std::string StatusPage(const StatusSnapshot& snapshot);
// The snapshot as the JSON document the page's script reads.
std::string StatusJson(const StatusSnapshot& snapshot);
// Readiness, shards and peers alone: GET /readyz?format=json.
std::string ReadinessJson(const StatusSnapshot& snapshot);

}  // namespace klyra::server
