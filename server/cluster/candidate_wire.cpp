#include "server/cluster/candidate_wire.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace klyra::server {
namespace {

constexpr const char* kIdentify = "identify";
constexpr const char* kVerify = "verify";
// A query line and an answer line are far shorter.
constexpr size_t kMaxLine = 256;

}  // namespace

std::string QueryBody(const CandidateQuery& query) {
  std::string body;
  if (query.kind == CandidateQuery::Kind::kIdentify) {
    body = std::string(kIdentify) + " " + std::to_string(query.maxResults) + "\n";
  } else {
    body = std::string(kVerify) + " " + std::to_string(query.songId) + " " +
           (query.ordinal ? std::to_string(*query.ordinal) : std::string("-")) + "\n";
  }
  body.append(query.frames.begin(), query.frames.end());
  return body;
}

CandidateQuery ReadQueryBody(const std::string& body) {
  const size_t end = body.find('\n');
  if (end == std::string::npos || end > kMaxLine) {
    throw CandidateWireError("the query has no first line");
  }
  std::istringstream line(body.substr(0, end));
  std::string kind;
  line >> kind;
  CandidateQuery query;
  if (kind == kIdentify) {
    query.kind = CandidateQuery::Kind::kIdentify;
    if (!(line >> query.maxResults)) throw CandidateWireError("identify needs a result bound");
  } else if (kind == kVerify) {
    query.kind = CandidateQuery::Kind::kVerify;
    std::string ordinal;
    if (!(line >> query.songId >> ordinal)) {
      throw CandidateWireError("verify needs a song and an ordinal");
    }
    if (ordinal != "-") {
      try {
        query.ordinal = std::stoi(ordinal);
      } catch (const std::exception&) {
        throw CandidateWireError("verify's ordinal '" + ordinal + "' is not a number");
      }
    }
  } else {
    throw CandidateWireError("unknown query '" + kind.substr(0, 32) + "'");
  }
  const size_t bytes = body.size() - end - 1;
  if (bytes % static_cast<size_t>(kFingerprintBands) != 0) {
    throw CandidateWireError("the query holds " + std::to_string(bytes) +
                             " bytes of rows, not whole rows");
  }
  query.frames.assign(body.begin() + static_cast<std::ptrdiff_t>(end + 1), body.end());
  return query;
}

std::string CandidatesBody(const std::vector<MatchResult>& matches) {
  std::string body;
  char line[kMaxLine];
  for (const MatchResult& match : matches) {
    std::snprintf(line, sizeof line,
                  "%" PRId64 " %" PRId64 " %" PRId32 " %.17g %" PRId32 " %" PRId32 " %.17g\n",
                  match.recordingId, match.songId, match.ordinal, match.score, match.confidence,
                  match.positionMs, match.speed);
    body += line;
  }
  return body;
}

std::vector<MatchResult> ReadCandidatesBody(const std::string& body) {
  std::vector<MatchResult> matches;
  size_t begin = 0;
  while (begin < body.size()) {
    size_t end = body.find('\n', begin);
    if (end == std::string::npos) end = body.size();
    const std::string line = body.substr(begin, end - begin);
    MatchResult match;
    if (std::sscanf(line.c_str(),
                    "%" SCNd64 " %" SCNd64 " %" SCNd32 " %lf %" SCNd32 " %" SCNd32 " %lf",
                    &match.recordingId, &match.songId, &match.ordinal, &match.score,
                    &match.confidence, &match.positionMs, &match.speed) != 7) {
      throw CandidateWireError("unreadable candidate '" + line.substr(0, 64) + "'");
    }
    matches.push_back(match);
    begin = end + 1;
  }
  return matches;
}

}  // namespace klyra::server
