// The wire text of the requests between the nodes of a cluster (POST
// /internal/candidates). In: a query (identify with a result bound, or
// verify against one song) and its fingerprint rows; out: the request body,
// and the answer body that carries the matches one shard found. Scores are
// written with 17 digits, so a match read back equals the one written and
// merged answers rank as one node's would. Pure functions: any thread.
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
  enum class Kind { kIdentify, kVerify };
  Kind kind = Kind::kIdentify;
  size_t maxResults = 0;           // identify
  int64_t songId = 0;              // verify
  std::optional<int32_t> ordinal;  // verify: one recording of the song, or all
  std::vector<uint8_t> frames;     // rows of kFingerprintBands bytes
};

// Body: one line "identify MAX" or "verify SONG ORDINAL" (ORDINAL "-" for
// all), then the rows as raw bytes.
std::string QueryBody(const CandidateQuery& query);
// Raises CandidateWireError for a malformed body or rows that are not whole.
CandidateQuery ReadQueryBody(const std::string& body);

// Body: a line per match, "recording song ordinal score confidence position
// speed", best first.
std::string CandidatesBody(const std::vector<MatchResult>& matches);
// Raises CandidateWireError for a malformed line.
std::vector<MatchResult> ReadCandidatesBody(const std::string& body);

}  // namespace klyra::server
