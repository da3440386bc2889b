/*
 * Reads the member rows once and makes a single pass that both prints them and works out the exit
 * status. Text lines go out row by row, while JSON objects are gathered and written as one array
 * at the end.
 */
#include "server/ops/cluster_stats.h"

#include <nlohmann/json.hpp>

#include "server/catalogue/member_table.h"

namespace klyra::server {

int ClusterStatsCommand(const std::string& uri, bool json, std::ostream& out) {
  MemberTable table(uri);
  const std::vector<MemberRow> rows = table.Members(true);
  bool anyReady = false;
  nlohmann::json list = nlohmann::json::array();
  for (const MemberRow& row : rows) {
    const bool live = row.leaseLeftMs > 0;
    // A lapsed member does not count, whatever its ready flag says: one row ready with 0 ms left
    // and one live but not ready give status 1.
    anyReady = anyReady || (live && row.ready);
    if (json) {
      list.push_back({{"address", row.address},
                      {"shards", row.shards},
                      {"ready", row.ready},
                      {"live", live},
                      {"leaseLeftMs", row.leaseLeftMs},
                      {"renewals", row.renewals}});
      continue;
    }
    out << "member:     " << row.address << " shards " << row.shards << " "
        << (!live       ? "lapsed"
            : row.ready ? "ready"
                        : "not ready");
    if (live) out << " (lease " << row.leaseLeftMs << " ms)";
    out << "\n";
  }
  // With no rows, JSON output is still a valid document, an empty array.
  if (json) {
    out << list.dump() << "\n";
  } else if (rows.empty()) {
    out << "no member: no sharded node has registered in this catalogue\n";
  }
  return anyReady ? 0 : 1;
}

}  // namespace klyra::server
