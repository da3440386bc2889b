// Growing a cluster from N to 2N shards without rebuilding its index: a
// node's segments for shards S of N split by song id into those for S of
// 2N and S + N of 2N (a song of shard K of N is in K or K + N of 2N). In:
// the catalogue file and the shards of the folder to split; out: the two
// new folders beside the catalogue file (index_directory.h), each holding
// its songs' indexed arrays as the old folder held them, through the same
// catalogue id, so the nodes started on them read only later recordings
// from the catalogue. The old folder is only read, and must not be in use.
// Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "server/cluster/shard_set.h"

namespace klyra::server {

struct IndexSplit {
  std::string from;
  std::string into[2];    // shards S of 2N, shards S + N of 2N
  size_t arrays[2] = {};  // fingerprint arrays each holds
};

// Raises NodeError when db is no catalogue file (a PostgreSQL catalogue's
// nodes keep no folder unless told: a node of 2N builds its index from the
// catalogue, reading its own songs only), 2N passes ShardSet::kMaxShards or
// a new folder is not empty; SegmentError when a folder cannot be opened
// (the old one in use by a running node).
IndexSplit SplitIndex(const std::string& db, const ShardSet& from);

}  // namespace klyra::server
