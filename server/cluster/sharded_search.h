// The catalogue's search when it is split over shards: this node's matcher
// holds its own shards, the other shards are asked through the fan-out, and
// the answers merge into what one node holding every shard would give. In:
// query rows; out: matches best first. Identify asks in two phases: every
// shard's vote peaks, then, of the candidates chosen from all of them, the
// scores from the shards that hold them. Verify asks only the shard that
// owns the song (every recording of a song is in its song's shard). Without
// a fan-out (a node of the whole catalogue) the matcher alone answers. The
// matcher, shards and fan-out must outlive it; thread-safe.
#pragma once

#include <functional>
#include <vector>

#include "server/cluster/shard_fan_out.h"
#include "server/cluster/shard_set.h"
#include "server/service/catalogue_search.h"

namespace klyra::server {

// The two-phase identification over disjoint shards, merged by rules (a
// matcher of the shards' settings): gather(secondStage) returns every
// shard's vote peaks, score(candidates, maxResults, secondStage) the scores
// of the shards that hold them. The peaks merge into the candidates one
// node holding every shard would choose, and their scores into its
// matches; when its first stage would vote on (any shard left out most of
// its own keys' lists, see Matcher::WantsSecondStage), both phases run
// again with every shard's second stage. Accepted matches, best first.
using GatherPeaks = std::function<std::vector<CandidatePeaks>(bool secondStage)>;
using ScoreCandidates = std::function<std::vector<ScoredCandidate>(
    const std::vector<MatchCandidate>& candidates, size_t maxResults, bool secondStage)>;
std::vector<MatchResult> TwoPhaseIdentify(const Matcher& rules, size_t maxResults,
                                          const GatherPeaks& gather, const ScoreCandidates& score);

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
