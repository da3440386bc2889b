// The status page for a person: catalogue size, readiness, recent
// identifications, the nodes the redirector hands out and a plot of recent
// latencies. In: a snapshot of the server's state; out: one HTML document
// with its style and script inline (no external assets), the snapshot
// rendered in it, every catalogue and client text HTML-escaped. Its script
// reads GET /status.json (StatusJson, the same snapshot) every two seconds
// and redraws. Pure functions: any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "server/recent_identifications.h"

namespace klyra::server {

struct NodeStatus {
  std::string address;  // host:port as handed out
  bool healthy = true;
};

struct StatusSnapshot {
  std::string role;       // "node" or "redirector"
  bool ready = true;      // GET /readyz would answer 200
  std::string readiness;  // its short reason
  size_t songs = 0;
  size_t recordings = 0;
  size_t indexEntries = 0;
  std::vector<RecentIdentification> recent;  // oldest first
  std::vector<NodeStatus> nodes;             // empty when the node redirects only to itself
};

// Text as HTML character data or attribute value: & < > " ' escaped, bytes
// that are not UTF-8 replaced by U+FFFD.
std::string HtmlEscaped(const std::string& text);

std::string StatusPage(const StatusSnapshot& snapshot);
// The snapshot as the JSON document the page's script reads.
std::string StatusJson(const StatusSnapshot& snapshot);

}  // namespace klyra::server
