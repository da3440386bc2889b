/*
 * Answers the operators' paths by reading the server's parts anew for each request. Page picks the
 * answer: the readiness check, the JSON status and the HTML page share Snapshot, so they judge
 * readiness alike, while Metrics asks the parts itself and extends the text of ServerMetrics. Null
 * entries in StatusSources decide what is reported: each use of a source is guarded by a test, and
 * its figures are left out or stay at their defaults.
 */
#include "server/ops/status_endpoints.h"

#include <algorithm>

#include "server/ops/process_metrics.h"

namespace klyra::server {
namespace {

// Scrapers choose their parser by this type, so its version must match the format that
// ServerMetrics and AppendMetric write.
constexpr const char* kPrometheusType = "text/plain; version=0.0.4; charset=utf-8";

HttpPage Text(int status, const std::string& text) {
  return HttpPage{status, "text/plain; charset=utf-8", text + "\n"};
}

MetricSample Sample(double value) { return MetricSample{"", value}; }

// Writes the figures of a sharded node. Each shard of the catalogue gets a served sample, 0 for
// those held elsewhere, so the sum over all nodes tells how many copies of a shard are up.
void AppendClusterMetrics(std::string& out, const ClusterView& cluster) {
  AppendMetric(out, "klyra_shard_count", "gauge", "Shards the catalogue is split in.",
               {Sample(cluster.shardCount)});
  std::vector<MetricSample> served;
  std::vector<MetricSample> gaps;
  for (uint32_t shard = 0; shard < cluster.shardCount; ++shard) {
    // The label holds index and total, from 0/4 to 3/4 for four shards.
    const std::string label =
        PrometheusLabel("shard", std::to_string(shard) + "/" + std::to_string(cluster.shardCount));
    const bool here =
        std::find(cluster.served.begin(), cluster.served.end(), shard) != cluster.served.end();
    served.push_back(MetricSample{label, here ? 1.0 : 0.0});
    // The gaps list may be shorter than the shard count; shards beyond its end get no sample.
    if (shard < cluster.gaps.size()) {
      gaps.push_back(MetricSample{label, static_cast<double>(cluster.gaps[shard])});
    }
  }
  AppendMetric(out, "klyra_shard_served", "gauge", "1 for each shard this node serves.", served);
  AppendMetric(out, "klyra_shard_recordings", "gauge",
               "Recordings of this node's shards in its matcher.",
               {Sample(static_cast<double>(cluster.heldRecordings))});
  // A family without samples would be a bare header, so it is left out; the peers below are
  // handled the same way.
  if (!gaps.empty()) {
    AppendMetric(out, "klyra_shard_gaps_total", "counter",
                 "Identifications answered without a shard: no node of it answered in time.", gaps);
  }
  AppendMetric(out, "klyra_shard_failovers_total", "counter",
               "Requests to a peer that failed or missed the deadline; its shard's next node "
               "was asked.",
               {Sample(static_cast<double>(cluster.failovers))});
  std::vector<MetricSample> peers;
  for (const ClusterPeerView& peer : cluster.peers) {
    peers.push_back(MetricSample{PrometheusLabel("peer", peer.peer), peer.ready ? 1.0 : 0.0});
  }
  if (!peers.empty()) {
    AppendMetric(out, "klyra_peer_ready", "gauge",
                 "1 when the peer passed its last readiness check.", peers);
  }
}

}  // namespace

StatusEndpoints::StatusEndpoints(StatusSources sources, const ServerMetrics& metrics,
                                 const RecentIdentifications& recent)
    : sources_(std::move(sources)), metrics_(metrics), recent_(recent) {}

std::optional<HttpPage> StatusEndpoints::Page(const std::string& target) const {
  // Without a question mark find returns npos, and substr then takes the whole target.
  const std::string path = target.substr(0, target.find('?'));
  // Asks no source, so the process counts as alive while the index loads or the catalogue is
  // unreachable.
  if (path == "/healthz") return Text(200, "alive");
  if (path == "/readyz") {
    const StatusSnapshot snapshot = Snapshot();
    // The search starts where the path ends, so it looks at the query alone.
    if (target.find("format=json", path.size()) != std::string::npos) {
      return HttpPage{snapshot.ready ? 200 : 503, "application/json; charset=utf-8",
                      ReadinessJson(snapshot)};
    }
    return Text(snapshot.ready ? 200 : 503, snapshot.readiness);
  }
  if (path == "/metrics") return HttpPage{200, kPrometheusType, Metrics()};
  // Answers 200 even when the server is not ready; the body carries that state, and the page's
  // script needs to read it.
  if (path == "/status.json") {
    return HttpPage{200, "application/json; charset=utf-8", StatusJson(Snapshot())};
  }
  if (path == "/") return HttpPage{200, "text/html; charset=utf-8", StatusPage(Snapshot())};
  return std::nullopt;
}

// Collects one view of the server. The readiness tests run in order and the first that applies
// decides: an index still loading, then the catalogue's reachability on a node, then the health of
// the nodes on a redirector.
StatusSnapshot StatusEndpoints::Snapshot() const {
  StatusSnapshot snapshot;
  // The catalogue pointer alone tells a node from a redirector.
  snapshot.role = sources_.catalogue ? "node" : "redirector";
  snapshot.hasCatalogue = sources_.catalogue != nullptr;
  if (sources_.nodes) snapshot.nodes = sources_.nodes();
  if (sources_.cluster) snapshot.cluster = sources_.cluster();
  // The branches below replace this text and clear ready together; a new reason must do both, or
  // the status code and the text would disagree.
  snapshot.readiness = "ready";
  if (sources_.loaded && !sources_.loaded()) {
    snapshot.ready = false;
    snapshot.readiness = kLoadingIndex;
  } else if (sources_.catalogue) {
    const StoreReachability reachability = sources_.catalogue->Reachability();
    if (!reachability.reachable) {
      snapshot.ready = false;
      // At most 200 bytes of the store's error are kept, so the reason stays short.
      snapshot.readiness = "catalogue unreachable: " + reachability.error.substr(0, 200);
    }
  } else if (!snapshot.nodes.empty()) {
    bool anyHealthy = false;
    for (const NodeStatus& node : snapshot.nodes) anyHealthy = anyHealthy || node.healthy;
    if (!anyHealthy) {
      snapshot.ready = false;
      snapshot.readiness = "no healthy node";
    }
  }
  if (sources_.matcher) {
    const Matcher::ServedCounts served = sources_.matcher->Served();
    snapshot.songs = served.songs;
    snapshot.recordings = served.recordings;
  }
  if (sources_.matcher) snapshot.indexEntries = sources_.matcher->IndexEntries();
  snapshot.recent = recent_.Newest();
  return snapshot;
}

// Joins the request counters with gauges read at this moment. Each family must be appended once,
// since the format allows a single header per name.
std::string StatusEndpoints::Metrics() const {
  std::string out = metrics_.Render();
  if (sources_.catalogue) {
    ResidentCatalogue& catalogue = *sources_.catalogue;
    // What the index serves, however it came there (segment files mapped at
    // start, the catalogue read, uploads): the figures of `stats` for a
    // node of the whole catalogue, its shards' part for a sharded one.
    const Matcher::ServedCounts served =
        sources_.matcher ? sources_.matcher->Served() : Matcher::ServedCounts{};
    AppendMetric(out, "klyra_catalogue_songs", "gauge",
                 "Songs this node's index serves (with at least one recording in it).",
                 {Sample(static_cast<double>(served.songs))});
    AppendMetric(out, "klyra_catalogue_recordings", "gauge", "Recordings this node's index serves.",
                 {Sample(static_cast<double>(served.recordings))});
    AppendMetric(out, "klyra_catalogue_reachable", "gauge",
                 "1 when the catalogue database answered its last call.",
                 {Sample(catalogue.Reachability().reachable ? 1 : 0)});
    AppendMetric(out, "klyra_database_errors_total", "counter",
                 "Calls to the catalogue database that failed.",
                 {Sample(static_cast<double>(catalogue.StoreErrors()))});
  }
  if (sources_.matcher) {
    const auto entries = static_cast<double>(sources_.matcher->IndexEntries());
    AppendMetric(out, "klyra_index_entries", "gauge", "Entries of the matching index.",
                 {Sample(entries)});
    AppendMetric(out, "klyra_index_memory_bytes", "gauge",
                 "Bytes of the index segments: postings, directories and the stored rows "
                 "verification reads, mapped from files or on the heap.",
                 {Sample(static_cast<double>(sources_.matcher->IndexBytes()))});
    AppendMetric(out, "klyra_index_segments", "gauge", "Segments of the matching index.",
                 {Sample(static_cast<double>(sources_.matcher->Segments()))});
  }
  // The family is missing when there is no loading step to report, rather than fixed at 1.
  if (sources_.loaded) {
    AppendMetric(out, "klyra_index_loaded", "gauge", "1 once the index is loaded.",
                 {Sample(sources_.loaded() ? 1 : 0)});
  }
  if (sources_.nodes) {
    std::vector<MetricSample> nodes;
    for (const NodeStatus& node : sources_.nodes()) {
      nodes.push_back(
          MetricSample{PrometheusLabel("node", node.address), node.healthy ? 1.0 : 0.0});
    }
    if (!nodes.empty()) {
      AppendMetric(out, "klyra_node_healthy", "gauge",
                   "1 when the server handed out passed its last health check.", nodes);
    }
  }
  // The cluster view is fetched once and passed on, so the shard and peer figures of one scrape
  // come from the same view.
  if (sources_.cluster) AppendClusterMetrics(out, sources_.cluster());
  AppendProcessMetrics(out);
  return out;
}

}  // namespace klyra::server
