// The wire text of the requests between the nodes of a cluster (POST
// /internal/candidates). In: a query (a shard's vote peaks, the scores of
// chosen candidates, identify with a result bound, or verify against one
// song) and its fingerprint rows; out: the request body, and the answer
// body that carries what one shard found. Scores are written with 17
// digits, so a score read back equals the one written and merged answers
// rank as one node's would. Pure functions: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/cluster/cluster_error.h"
#include "server/match/matcher.h"

namespace klyra::server {

class CandidateWireError : public ClusterError {
 public:
  explicit CandidateWireError(const std::string& message)
      : ClusterError(ClusterErrorCode::kBadCandidateWire, message) {}
};

struct CandidateQuery {
  // kCandidates: the shard's vote peaks; kScore: its scores of candidates
  // chosen from every shard's peaks (the two phases of an identification);
  // kIdentify: its own accepted matches (what a node of an earlier version
  // asks); kVerify: the best alignment on one song's recordings.
  enum class Kind { kCandidates, kScore, kIdentify, kVerify };
  Kind kind = Kind::kCandidates;
  bool secondStage = false;                // candidates, score
  size_t maxResults = 0;                   // score, identify
  std::vector<MatchCandidate> candidates;  // score
  int64_t songId = 0;                      // verify
  std::optional<int32_t> ordinal;          // verify: one recording of the song, or all
  std::vector<uint8_t> frames;             // rows of kFingerprintBands bytes
};

// Body: one line "candidates STAGE" (1 or 2), "score MAX STAGE COUNT" and
// COUNT candidate lines, "identify MAX" or "verify SONG ORDINAL" (ORDINAL
// "-" for all); then the rows as raw bytes. A candidate line: "recording
// song ordinal array offset peak-votes votes".
std::string QueryBody(const CandidateQuery& query);
// Raises CandidateWireError for a malformed body or rows that are not whole.
CandidateQuery ReadQueryBody(const std::string& body);

// What one shard answered, as the query's kind reads it.
struct CandidateAnswer {
  std::vector<MatchResult> matches;     // identify, verify
  CandidatePeaks peaks;                 // candidates
  std::vector<ScoredCandidate> scored;  // score
};

// Body of identify and verify: a line per match, "recording song ordinal
// score confidence position speed", best first.
std::string CandidatesBody(const std::vector<MatchResult>& matches);
// Body of candidates: "peaks LEFT-OUT REPEAT" (0 or 1 each), then a
// candidate line per peak.
std::string PeaksBody(const CandidatePeaks& peaks);
// Body of score: a line per candidate scored, its candidate line, its
// coarse score, then its refined match's "score confidence position
// speed" or "-".
std::string ScoresBody(const std::vector<ScoredCandidate>& scored);
// Raises CandidateWireError for a malformed line.
CandidateAnswer ReadAnswerBody(CandidateQuery::Kind kind, const std::string& body);

}  // namespace klyra::server
