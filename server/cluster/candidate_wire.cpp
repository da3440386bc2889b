/*
 * Turns a search between nodes into text and back, for the question as well as the answer. A query
 * goes from QueryBody to ReadQueryBody as one text line, for a score query also its candidate
 * lines, and then the fingerprint rows as raw bytes. An answer goes from PeaksBody, ScoresBody or
 * CandidatesBody to ReadAnswerBody, which must be told the query's kind because score and match
 * lines carry no word that names them. Writer and reader agree by field order alone, so a changed
 * line needs both sides changed together.
 */
#include "server/cluster/candidate_wire.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace klyra::server {
namespace {

constexpr const char* kCandidates = "candidates";
constexpr const char* kScore = "score";
constexpr const char* kIdentify = "identify";
constexpr const char* kVerify = "verify";
constexpr const char* kPeaks = "peaks";
// A query line and an answer line are far shorter.
constexpr size_t kMaxLine = 256;
// Candidates a score query may carry: a node chooses MatcherSettings's
// candidates (12) of them; far more is no query of a node.
constexpr size_t kMaxScoredCandidates = 1024;

// Has to keep the field order and integer widths of KLYRA_CANDIDATE_SCAN, since the fields carry
// no names on the wire.
#define KLYRA_CANDIDATE_FORMAT \
  "%" PRId64 " %" PRId64 " %" PRId32 " %" PRIu64 " %" PRId32 " %" PRIu32 " %" PRIu32
// The closing %n stores the characters consumed so far and does not count in sscanf's result, so a
// full read returns 7 although eight pointers are passed.
#define KLYRA_CANDIDATE_SCAN \
  "%" SCNd64 " %" SCNd64 " %" SCNd32 " %" SCNu64 " %" SCNd32 " %" SCNu32 " %" SCNu32 "%n"

std::string CandidateLine(const MatchCandidate& c) {
  // The seven integers take at most 102 digits and signs, plus six spaces: 108 characters, so the
  // line is not cut short.
  char line[kMaxLine];
  std::snprintf(line, sizeof line, KLYRA_CANDIDATE_FORMAT, c.recordingId, c.songId, c.ordinal,
                c.array, c.offset, c.peakVotes, c.votes);
  return line;
}

// Reads a candidate line's fields from the start of line; `used` gets the
// characters read.
MatchCandidate ReadCandidate(const std::string& line, int& used) {
  MatchCandidate c;
  used = 0;
  // Text after the seventh field does not fail the read; ReadScored depends on that and goes on
  // from `used`.
  if (std::sscanf(line.c_str(), KLYRA_CANDIDATE_SCAN, &c.recordingId, &c.songId, &c.ordinal,
                  &c.array, &c.offset, &c.peakVotes, &c.votes, &used) != 7) {
    throw CandidateWireError("unreadable candidate '" + line.substr(0, 64) + "'");
  }
  return c;
}

// The lines of body, each without its newline.
std::vector<std::string> Lines(const std::string& body) {
  std::vector<std::string> lines;
  size_t begin = 0;
  // A final newline starts no further line: "a\nb\n" and "a\nb" both give two lines, and an empty
  // body gives none. A blank line in the middle comes out as an empty string.
  while (begin < body.size()) {
    size_t end = body.find('\n', begin);
    if (end == std::string::npos) end = body.size();
    lines.push_back(body.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

// Takes the next word of the stream, so the caller must have read the fields before it: none for a
// candidates query, the result bound for a score query. True means stage 2.
bool ReadStage(std::istringstream& line) {
  int stage = 0;
  if (!(line >> stage) || (stage != 1 && stage != 2)) {
    throw CandidateWireError("the stage is 1 or 2");
  }
  return stage == 2;
}

MatchResult ReadMatch(const std::string& line) {
  MatchResult match;
  // Mirrors the line CandidatesBody writes; the result must be 7, one for each field stored.
  if (std::sscanf(line.c_str(),
                  "%" SCNd64 " %" SCNd64 " %" SCNd32 " %lf %" SCNd32 " %" SCNd32 " %lf",
                  &match.recordingId, &match.songId, &match.ordinal, &match.score,
                  &match.confidence, &match.positionMs, &match.speed) != 7) {
    throw CandidateWireError("unreadable candidate '" + line.substr(0, 64) + "'");
  }
  return match;
}

ScoredCandidate ReadScored(const std::string& line) {
  int used = 0;
  ScoredCandidate entry;
  entry.candidate = ReadCandidate(line, used);
  const std::string rest = line.substr(static_cast<size_t>(used));
  // Room for the one character %1s reads and its terminating zero.
  char refined[2] = {};
  MatchResult match;
  // The refined half of a score line does not repeat the ids, so they are taken from the candidate
  // half.
  match.recordingId = entry.candidate.recordingId;
  match.songId = entry.candidate.songId;
  match.ordinal = entry.candidate.ordinal;
  // Tries the refined form first. For a rest of " 12.5 -" the second %lf cannot read "-", so
  // sscanf returns 1 instead of 5; the other branch then reads 12.5 again together with the "-",
  // and refined stays empty.
  if (std::sscanf(rest.c_str(), " %lf %lf %" SCNd32 " %" SCNd32 " %lf", &entry.coarse, &match.score,
                  &match.confidence, &match.positionMs, &match.speed) == 5) {
    entry.refined = match;
  } else if (std::sscanf(rest.c_str(), " %lf %1s", &entry.coarse, refined) != 2 ||
             refined[0] != '-') {
    throw CandidateWireError("unreadable score '" + line.substr(0, 64) + "'");
  }
  return entry;
}

}  // namespace

std::string QueryBody(const CandidateQuery& query) {
  std::string body;
  switch (query.kind) {
    case CandidateQuery::Kind::kCandidates:
      body = std::string(kCandidates) + " " + (query.secondStage ? "2" : "1") + "\n";
      break;
    case CandidateQuery::Kind::kScore:
      // With a bound of 10, stage 2 and 12 candidates the line is "score 10 2 12". The count tells
      // the reader where the candidate lines end and the rows begin.
      body = std::string(kScore) + " " + std::to_string(query.maxResults) + " " +
             (query.secondStage ? "2" : "1") + " " + std::to_string(query.candidates.size()) + "\n";
      for (const MatchCandidate& candidate : query.candidates)
        body += CandidateLine(candidate) + "\n";
      break;
    case CandidateQuery::Kind::kIdentify:
      body = std::string(kIdentify) + " " + std::to_string(query.maxResults) + "\n";
      break;
    case CandidateQuery::Kind::kVerify:
      // A missing ordinal is written as "-", so the field is present in both cases and a query for
      // song 42 as a whole reads "verify 42 -".
      body = std::string(kVerify) + " " + std::to_string(query.songId) + " " +
             (query.ordinal ? std::to_string(*query.ordinal) : std::string("-")) + "\n";
      break;
  }
  // The rows go last because nothing marks their end: they run to the end of the body and may hold
  // bytes equal to a newline.
  body.append(query.frames.begin(), query.frames.end());
  return body;
}

CandidateQuery ReadQueryBody(const std::string& body) {
  // From here on `end` is the position of the newline that closes the last text line read; the
  // score branch moves it forward, and the rows are taken from the byte after it.
  size_t end = body.find('\n');
  if (end == std::string::npos || end > kMaxLine) {
    throw CandidateWireError("the query has no first line");
  }
  std::istringstream line(body.substr(0, end));
  std::string kind;
  line >> kind;
  CandidateQuery query;
  if (kind == kCandidates) {
    query.kind = CandidateQuery::Kind::kCandidates;
    query.secondStage = ReadStage(line);
  } else if (kind == kScore) {
    query.kind = CandidateQuery::Kind::kScore;
    size_t count = 0;
    if (!(line >> query.maxResults)) throw CandidateWireError("score needs a result bound");
    query.secondStage = ReadStage(line);
    // The bound is checked before the loop, so a large count is refused before a candidate is
    // read.
    if (!(line >> count) || count > kMaxScoredCandidates) {
      throw CandidateWireError("score needs a count of candidates, at most " +
                               std::to_string(kMaxScoredCandidates));
    }
    for (size_t i = 0; i < count; ++i) {
      const size_t begin = end + 1;
      // The search starts just after the previous newline and stops at the next, so it reaches
      // into the row bytes only if a candidate line is missing.
      end = body.find('\n', begin);
      if (end == std::string::npos || end - begin > kMaxLine) {
        throw CandidateWireError("candidate " + std::to_string(i + 1) + " of " +
                                 std::to_string(count) + " is missing");
      }
      int used = 0;
      query.candidates.push_back(ReadCandidate(body.substr(begin, end - begin), used));
    }
  } else if (kind == kIdentify) {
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
  // `end` is the index of a newline inside the body, so the subtraction cannot wrap. Zero bytes of
  // rows pass the check below and leave frames empty.
  const size_t bytes = body.size() - end - 1;
  if (bytes % static_cast<size_t>(kFingerprintBands) != 0) {
    throw CandidateWireError("the query holds " + std::to_string(bytes) +
                             " bytes of rows, not whole rows");
  }
  query.frames.assign(body.begin() + static_cast<std::ptrdiff_t>(end + 1), body.end());
  return query;
}

// No matches make an empty body, which ReadAnswerBody turns back into an empty list.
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

std::string PeaksBody(const CandidatePeaks& peaks) {
  // Written even when there are no peaks, because ReadAnswerBody refuses a peaks answer without a
  // first line.
  std::string body = std::string(kPeaks) + " " + (peaks.leftOutItsKeys ? "1" : "0") + " " +
                     (peaks.itsKeysRepeat ? "1" : "0") + "\n";
  for (const MatchCandidate& peak : peaks.peaks) body += CandidateLine(peak) + "\n";
  return body;
}

std::string ScoresBody(const std::vector<ScoredCandidate>& scored) {
  std::string body;
  char line[kMaxLine];
  for (const ScoredCandidate& entry : scored) {
    body += CandidateLine(entry.candidate);
    // The coarse score is sent in both forms; the "-" keeps a candidate without a refined match in
    // the answer.
    if (entry.refined) {
      std::snprintf(line, sizeof line, " %.17g %.17g %" PRId32 " %" PRId32 " %.17g\n", entry.coarse,
                    entry.refined->score, entry.refined->confidence, entry.refined->positionMs,
                    entry.refined->speed);
    } else {
      std::snprintf(line, sizeof line, " %.17g -\n", entry.coarse);
    }
    body += line;
  }
  return body;
}

CandidateAnswer ReadAnswerBody(CandidateQuery::Kind kind, const std::string& body) {
  CandidateAnswer answer;
  const std::vector<std::string> lines = Lines(body);
  switch (kind) {
    case CandidateQuery::Kind::kCandidates: {
      if (lines.empty()) throw CandidateWireError("the peaks have no first line");
      std::istringstream first(lines[0]);
      std::string word;
      int leftOut = -1, repeat = -1;
      // Both flags must be exactly 0 or 1, so "peaks 1 0" reads and "peaks 2 0" is refused.
      if (!(first >> word >> leftOut >> repeat) || word != kPeaks || leftOut < 0 || leftOut > 1 ||
          repeat < 0 || repeat > 1) {
        throw CandidateWireError("unreadable peaks line '" + lines[0].substr(0, 64) + "'");
      }
      answer.peaks.leftOutItsKeys = leftOut == 1;
      answer.peaks.itsKeysRepeat = repeat == 1;
      for (size_t i = 1; i < lines.size(); ++i) {
        int used = 0;
        answer.peaks.peaks.push_back(ReadCandidate(lines[i], used));
      }
      break;
    }
    case CandidateQuery::Kind::kScore:
      // Entries keep the order of the lines, and one unreadable line raises an error for the whole
      // answer.
      for (const std::string& line : lines) answer.scored.push_back(ReadScored(line));
      break;
    case CandidateQuery::Kind::kIdentify:
    case CandidateQuery::Kind::kVerify:
      for (const std::string& line : lines) answer.matches.push_back(ReadMatch(line));
      break;
  }
  return answer;
}

}  // namespace klyra::server
