// The catalogue's search when it is split over shards: this node's matcher
// holds its own shards, the other shards are asked through the fan-out, and
// the answers merge into what one node holding every shard would give. In:
// query rows; out: matches best first. Identify asks every shard; Verify
// only the shard that owns the song (every recording of a song is in its
// song's shard). Without a fan-out (a node of the whole catalogue) the
// matcher alone answers. The matcher, shards and fan-out must outlive it;
// thread-safe.
#pragma once

#include <vector>

#include "server/cluster/shard_fan_out.h"
#include "server/cluster/shard_set.h"
#include "server/service/catalogue_search.h"

namespace klyra::server {

// Merges the matches of disjoint shards, each best first, into one list
// best first (equal scores in the order of the lists), at most maxResults.
std::vector<MatchResult> MergeShardMatches(const std::vector<std::vector<MatchResult>>& lists,
                                           size_t maxResults);

class ShardedSearch final : public CatalogueSearch {
 public:
  ShardedSearch(const Matcher& matcher, const ShardSet& shards, ShardFanOut* fanOut);

  std::vector<MatchResult> Identify(const FrameView& query, size_t maxResults) const override;
  // Raises ClusterError when no node of the song's shard answers: a
  // verification cannot be answered from the other shards.
  std::optional<MatchResult> Verify(const FrameView& query, int64_t songId,
                                    std::optional<int32_t> ordinal) const override;
  bool Accepts(const MatchResult& match) const override { return matcher_.Accepts(match); }
  bool TakesUploads() const override { return matcher_.TakesMore(); }

 private:
  const Matcher& matcher_;
  const ShardSet& shards_;
  ShardFanOut* fanOut_;
  std::vector<uint32_t> remote_;  // the shards this node does not serve (none without fanOut_)
};

}  // namespace klyra::server
