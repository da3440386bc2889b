// The operators' GET endpoints of a node or redirector: /healthz (alive),
// /readyz (200 or 503 with a short reason; ?format=json: a JSON object with
// the shards and peers too), /metrics (Prometheus text),
// /status.json and the status page at /. In: the server's parts, read at
// each request; out: the pages, for HttpHandlers::page. Thread-safe; the
// parts must outlive it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/catalogue/resident_catalogue.h"
#include "server/http/http_server.h"
#include "server/match/matcher.h"
#include "server/ops/recent_identifications.h"
#include "server/ops/server_metrics.h"
#include "server/ops/status_page.h"

namespace klyra::server {

// The readiness reason while the index loads; the service's answers say it
// too (IdentificationService::NotReadyAnswer).
inline constexpr const char* kLoadingIndex = "loading the index";

struct StatusSources {
  // Both null for the redirector alone.
  ResidentCatalogue* catalogue = nullptr;
  const Matcher* matcher = nullptr;
  // Whether the index is loaded; null: always.
  std::function<bool()> loaded;
  // The servers the redirector hands out and their health; null or empty
  // when a node redirects only to itself.
  std::function<std::vector<NodeStatus>()> nodes;
  // The node's shards and peers; null for a node without peers that holds
  // the whole catalogue, and for the redirector.
  std::function<ClusterView()> cluster;
};

class StatusEndpoints {
 public:
  StatusEndpoints(StatusSources sources, const ServerMetrics& metrics,
                  const RecentIdentifications& recent);

  // The page for a GET of target (query ignored); nothing for other paths.
  std::optional<HttpPage> Page(const std::string& target) const;

 private:
  StatusSnapshot Snapshot() const;
  std::string Metrics() const;

  StatusSources sources_;
  const ServerMetrics& metrics_;
  const RecentIdentifications& recent_;
};

}  // namespace klyra::server
