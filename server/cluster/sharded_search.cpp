#include "server/cluster/sharded_search.h"

#include <algorithm>
#include <stdexcept>

#include "server/cluster/candidate_wire.h"
#include "server/cluster/cluster_error.h"

namespace klyra::server {
namespace {

CandidateQuery QueryOf(const FrameView& query) {
  CandidateQuery wire;
  wire.frames.reserve(query.Frames() * static_cast<size_t>(kFingerprintBands));
  for (size_t t = 0; t < query.Frames(); ++t) {
    for (int b = 0; b < kFingerprintBands; ++b)
      wire.frames.push_back(static_cast<uint8_t>(query.Band(t, b)));
  }
  return wire;
}

}  // namespace

std::vector<MatchResult> MergeShardMatches(const std::vector<std::vector<MatchResult>>& lists,
                                           size_t maxResults) {
  std::vector<MatchResult> merged;
  for (const std::vector<MatchResult>& list : lists)
    merged.insert(merged.end(), list.begin(), list.end());
  std::stable_sort(merged.begin(), merged.end(),
                   [](const MatchResult& a, const MatchResult& b) { return a.score > b.score; });
  if (merged.size() > maxResults) merged.resize(maxResults);
  return merged;
}

ShardedSearch::ShardedSearch(const Matcher& matcher, const ShardSet& shards, ShardFanOut* fanOut)
    : matcher_(matcher), shards_(shards), fanOut_(fanOut) {
  for (uint32_t shard = 0; fanOut_ != nullptr && shard < shards_.Count(); ++shard) {
    if (!shards_.Serves(shard)) remote_.push_back(shard);
  }
}

std::vector<MatchResult> ShardedSearch::Identify(const FrameView& query, size_t maxResults) const {
  if (remote_.empty()) return matcher_.Identify(query, maxResults);
  CandidateQuery wire = QueryOf(query);
  wire.kind = CandidateQuery::Kind::kIdentify;
  wire.maxResults = maxResults;
  std::vector<std::vector<MatchResult>> lists(1);
  const std::vector<ShardAnswer> answers = fanOut_->Ask(
      remote_, QueryBody(wire), [&] { lists[0] = matcher_.Identify(query, maxResults); });
  for (const ShardAnswer& answer : answers) {
    if (answer.matches) lists.push_back(*answer.matches);
  }
  return MergeShardMatches(lists, maxResults);
}

std::optional<MatchResult> ShardedSearch::Verify(const FrameView& query, int64_t songId,
                                                 std::optional<int32_t> ordinal) const {
  const uint32_t owner = ShardOfSong(songId, shards_.Count());
  if (shards_.Serves(owner) || fanOut_ == nullptr) return matcher_.Verify(query, songId, ordinal);
  CandidateQuery wire = QueryOf(query);
  wire.kind = CandidateQuery::Kind::kVerify;
  wire.songId = songId;
  wire.ordinal = ordinal;
  const std::vector<ShardAnswer> answers = fanOut_->Ask({owner}, QueryBody(wire), nullptr);
  if (!answers[0].matches) {
    throw ClusterError(ClusterErrorCode::kShardUnanswered,
                       "no node of shard " + ShardText({owner, shards_.Count()}) +
                           ", which holds song " + std::to_string(songId) + ", answered");
  }
  if (answers[0].matches->empty()) return std::nullopt;
  return answers[0].matches->front();
}

}  // namespace klyra::server
