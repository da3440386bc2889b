/*
 * Splits one index folder into two for twice as many shards. The limits are checked before a
 * folder is opened; then the old index is opened once and read twice, each pass copying the songs
 * one half owns into a new index.
 */
#include "server/node/index_split.h"

#include <memory>
#include <vector>

#include "server/catalogue/catalogue_store.h"
#include "server/match/matcher.h"
#include "server/node/index_directory.h"
#include "server/node/node_error.h"

namespace klyra::server {

IndexSplit SplitIndex(const std::string& db, const ShardSet& from) {
  const uint32_t count = from.Count() * 2;
  if (IsPostgresLocation(db)) {
    throw NodeError(NodeErrorCode::kNoIndexDirectory,
                    "a PostgreSQL catalogue's nodes keep no index folder to split: start the "
                    "nodes of the new layout, which read only their own songs");
  }
  if (count > ShardSet::kMaxShards) {
    throw NodeError(
        NodeErrorCode::kNoIndexDirectory,
        "a catalogue splits in at most " + std::to_string(ShardSet::kMaxShards) + " shards");
  }
  // Shard 1 of 4 becomes 1 of 8 in the low half and 5 of 8 in the high half.
  std::vector<ShardId> low;
  std::vector<ShardId> high;
  for (const uint32_t shard : from.Served()) {
    low.push_back(ShardId{shard, count});
    high.push_back(ShardId{shard + from.Count(), count});
  }
  const ShardSet halves[2] = {ShardSet(low), ShardSet(high)};
  IndexSplit split;
  // The empty option selects the default folder names beside the catalogue, so a folder set
  // through --index-dir is not looked up here.
  split.from = IndexDirectory(db, "", from);
  // The settings a node of those shards opens its index with.
  MatcherSettings settings;
  settings.holds = from.Text();
  const Matcher old(settings, split.from);
  for (int half = 0; half < 2; ++half) {
    split.into[half] = IndexDirectory(db, "", halves[half]);
    // Each new index is opened under its own half's shard text, not the old one's.
    settings.holds = halves[half].Text();
    Matcher into(settings, split.into[half]);
    // Checked before copying, so arrays already in the folder are not mixed with the split's.
    if (into.Arrays() != 0) {
      throw NodeError(NodeErrorCode::kIndexFolderNotEmpty,
                      "the index folder " + split.into[half] +
                          " is not empty: remove it before splitting into it");
    }
    const ShardSet& shards = halves[half];
    into.AddBulkFrom(old, [&shards](int64_t songId) { return shards.OwnsSong(songId); });
    split.arrays[half] = into.Arrays();
  }
  return split;
}

}  // namespace klyra::server
