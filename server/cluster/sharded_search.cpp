/*
 * Spreads a search over this node's matcher and the nodes of the other shards, then merges what
 * comes back. Identify hands TwoPhaseIdentify two callbacks, one gathering vote peaks and one
 * scoring the chosen candidates; each does the local share on the calling thread while the fan-out
 * waits for the rest. A shard that stays silent merely thins out an identification, whereas Verify
 * depends on a single shard and raises an error.
 */
#include "server/cluster/sharded_search.h"

#include <algorithm>
#include <stdexcept>

#include "server/cluster/candidate_wire.h"
#include "server/cluster/cluster_error.h"

namespace klyra::server {
namespace {

// Lays the rows out frame after frame, kFingerprintBands bytes each, so band b of frame t is at t
// * kFingerprintBands + b.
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

std::vector<MatchResult> TwoPhaseIdentify(const Matcher& rules, size_t maxResults,
                                          const GatherPeaks& gather, const ScoreCandidates& score) {
  CandidatePeaks first;
  // The shards are disjoint, so their peaks are simply appended. One shard raising a flag raises
  // it for the whole catalogue.
  for (const CandidatePeaks& shard : gather(false)) {
    first.peaks.insert(first.peaks.end(), shard.peaks.begin(), shard.peaks.end());
    first.leftOutItsKeys = first.leftOutItsKeys || shard.leftOutItsKeys;
    first.itsKeysRepeat = first.itsKeysRepeat || shard.itsKeysRepeat;
  }
  // Whether a best score under retryBelow may start the second stage: the
  // shards then score down to retryFrom.
  const bool mayVoteOn = first.leftOutItsKeys;
  std::vector<MatchResult> matches =
      rules.Matches(score(rules.Chosen(first.peaks), maxResults, mayVoteOn));
  // Without a match there is no best score, and -1.0 is passed instead.
  if (rules.WantsSecondStage(first, matches.empty() ? -1.0 : matches.front().score)) {
    std::vector<MatchCandidate> peaks;
    // The second stage's peaks replace the first's rather than adding to them, and its matches
    // replace the earlier ones. mayVoteOn still holds what the first stage found.
    for (const CandidatePeaks& shard : gather(true))
      peaks.insert(peaks.end(), shard.peaks.begin(), shard.peaks.end());
    matches = rules.Matches(score(rules.Chosen(std::move(peaks)), maxResults, mayVoteOn));
  }
  return rules.Accepted(matches, maxResults);
}

ShardedSearch::ShardedSearch(const Matcher& matcher, const ShardSet& shards, ShardFanOut* fanOut)
    : matcher_(matcher), shards_(shards), fanOut_(fanOut) {
  // A node serving 0/4 and 1/4 gets remote_ {2, 3}. A null fan-out leaves remote_ empty.
  for (uint32_t shard = 0; fanOut_ != nullptr && shard < shards_.Count(); ++shard) {
    if (!shards_.Serves(shard)) remote_.push_back(shard);
  }
}

std::vector<MatchResult> ShardedSearch::Identify(const FrameView& query, size_t maxResults) const {
  // This return also guards the code below, which uses fanOut_ without testing it: remote_ has
  // entries only when there is a fan-out.
  if (remote_.empty()) return matcher_.Identify(query, maxResults);
  // Both callbacks reuse this query, so the frames are copied once; each call sets its own kind
  // and fields before QueryBody encodes them.
  CandidateQuery wire = QueryOf(query);
  const auto gather = [&](bool secondStage) {
    wire.kind = CandidateQuery::Kind::kCandidates;
    wire.secondStage = secondStage;
    // Slot 0 is for this node's own peaks, filled while the others are asked. The remote peaks are
    // appended after Ask has returned, so the vector needs no lock.
    std::vector<CandidatePeaks> found(1);
    const std::vector<ShardAnswer> answers = fanOut_->Ask(remote_, wire.kind, QueryBody(wire), [&] {
      found[0] = matcher_.Candidates(query, secondStage);
    });
    for (const ShardAnswer& answer : answers) {
      if (answer.answer) found.push_back(answer.answer->peaks);
    }
    return found;
  };
  const auto score = [&](const std::vector<MatchCandidate>& candidates, size_t results,
                         bool secondStage) {
    // Only the shards that hold a candidate are asked.
    std::vector<uint32_t> owners;
    // With four shards and remote_ {2, 3}, candidates of songs 6 and 9 belong to shards 2 and 1:
    // shard 2 is asked, shard 3 is not, and shard 1 is scored here.
    for (const uint32_t shard : remote_) {
      if (std::any_of(candidates.begin(), candidates.end(), [&](const MatchCandidate& c) {
            return ShardOfSong(c.songId, shards_.Count()) == shard;
          }))
        owners.push_back(shard);
    }
    wire.kind = CandidateQuery::Kind::kScore;
    wire.maxResults = results;
    wire.secondStage = secondStage;
    wire.candidates = candidates;
    const bool local =
        std::any_of(candidates.begin(), candidates.end(), [&](const MatchCandidate& c) {
          return shards_.Serves(ShardOfSong(c.songId, shards_.Count()));
        });
    std::vector<ScoredCandidate> scored;
    const std::vector<ShardAnswer> answers = fanOut_->Ask(owners, wire.kind, QueryBody(wire), [&] {
      if (local) scored = matcher_.Scored(query, candidates, results, secondStage);
    });
    for (const ShardAnswer& answer : answers) {
      if (answer.answer)
        scored.insert(scored.end(), answer.answer->scored.begin(), answer.answer->scored.end());
    }
    return scored;
  };
  return TwoPhaseIdentify(matcher_, maxResults, gather, score);
}

std::optional<MatchResult> ShardedSearch::Verify(const FrameView& query, int64_t songId,
                                                 std::optional<int32_t> ordinal) const {
  const uint32_t owner = ShardOfSong(songId, shards_.Count());
  // Without a fan-out the local matcher answers even for a song of a shard it does not serve.
  if (shards_.Serves(owner) || fanOut_ == nullptr) return matcher_.Verify(query, songId, ordinal);
  CandidateQuery wire = QueryOf(query);
  wire.kind = CandidateQuery::Kind::kVerify;
  wire.songId = songId;
  wire.ordinal = ordinal;
  // One shard asked gives one answer, so answers[0] exists. There is no local work to run
  // meanwhile, hence nullptr.
  const std::vector<ShardAnswer> answers =
      fanOut_->Ask({owner}, wire.kind, QueryBody(wire), nullptr);
  if (!answers[0].answer) {
    throw ClusterError(ClusterErrorCode::kShardUnanswered,
                       "no node of shard " + ShardText({owner, shards_.Count()}) +
                           ", which holds song " + std::to_string(songId) + ", answered");
  }
  // An empty list is the owner's own answer that the song does not match, unlike the silence that
  // raised the error above.
  if (answers[0].answer->matches.empty()) return std::nullopt;
  return answers[0].answer->matches.front();
}

}  // namespace klyra::server
