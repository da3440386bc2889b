/*
 * Asks one node for its readiness document and either passes the JSON on or lays it out as
 * labelled lines. The body decides, not the HTTP status: any JSON object is accepted as an answer,
 * and its "ready" field sets the exit status in both forms.
 */
#include "server/ops/node_stats.h"

#include <nlohmann/json.hpp>

#include "server/cluster/peer_exchange.h"

namespace klyra::server {

int NodeStatsCommand(const HostPort& node, bool json, std::ostream& out) {
  PeerRequest request;
  request.target = "/readyz?format=json";
  const std::optional<PeerAnswer> answer =
      ExchangeWithPeer(node, request, std::chrono::milliseconds(5000));
  const std::string shown = node.host + ":" + std::to_string(node.port);
  if (!answer) {
    out << shown << " does not answer\n";
    return 1;
  }
  // The false turns parse exceptions off, so a body that is not JSON comes back as a discarded
  // value and is reported below with the HTTP status.
  const nlohmann::json status = nlohmann::json::parse(answer->body, nullptr, false);
  if (status.is_discarded() || !status.is_object()) {
    out << shown << " answered GET /readyz?format=json with HTTP " << answer->status
        << " and no readiness\n";
    return 1;
  }
  if (json) {
    out << status.dump() << "\n";
    // A missing "ready" field counts as not ready.
    return status.value("ready", false) ? 0 : 1;
  }
  out << "node:       " << shown << "\n"
      << "ready:      " << (status.value("ready", false) ? "yes" : "no") << " ("
      << status.value("readiness", "") << ")\n";
  // The cluster part is optional; without it the node is shown as serving all shards. Fields
  // missing inside it fall back to the defaults given here.
  if (const auto cluster = status.find("cluster");
      cluster != status.end() && cluster->is_object()) {
    out << "shards:     " << cluster->value("shards", "") << " of "
        << cluster->value("shard_count", 1) << "\n"
        << "recordings: " << cluster->value("recordings", 0) << " in this node's matcher\n"
        << "failovers:  " << cluster->value("failovers", 0) << "\n";
    const nlohmann::json gaps = cluster->value("gaps", nlohmann::json::array());
    // The position in the array is the shard number, and shards without gaps are left out: [0, 3,
    // 0] prints one line, for shard 1 with 3 answers.
    for (size_t shard = 0; shard < gaps.size(); ++shard) {
      if (gaps[shard].get<uint64_t>() > 0) {
        out << "gaps:       shard " << shard << ": " << gaps[shard].get<uint64_t>()
            << " answers without it\n";
      }
    }
    for (const nlohmann::json& peer : cluster->value("peers", nlohmann::json::array())) {
      out << "peer:       " << peer.value("peer", "") << " "
          << (peer.value("ready", false) ? "ready" : "not ready") << "\n";
    }
  } else {
    out << "shards:     all (no cluster)\n";
  }
  return status.value("ready", false) ? 0 : 1;
}

}  // namespace klyra::server
