// klyra-server stats --cluster: the members of a cluster, as the PostgreSQL
// catalogue's member table lists them. In: the catalogue's URI; out: one
// line per node (address, shards, readiness, the lease it has left or
// "lapsed") on out, or a JSON array of the rows. Exit status 0 when at
// least one live member is ready, 1 otherwise. Raises StoreError when the
// database cannot be read.
#pragma once

#include <ostream>
#include <string>

namespace klyra::server {

int ClusterStatsCommand(const std::string& uri, bool json, std::ostream& out);

}  // namespace klyra::server
