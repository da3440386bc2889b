// Where a node keeps its index segments. In: the catalogue location, the
// --index-dir text and the shards served; out: a folder path, or "" for an
// index in memory. A pure function: any thread.
#pragma once

#include <string>

#include "server/cluster/shard_set.h"

namespace klyra::server {

// option when given ("none": in memory); else beside a catalogue file, one
// folder per set of shards (a node's segments hold only its shards'
// recordings); a PostgreSQL catalogue's nodes keep their index in memory.
std::string IndexDirectory(const std::string& db, const std::string& option,
                           const ShardSet& shards = ShardSet());

}  // namespace klyra::server
