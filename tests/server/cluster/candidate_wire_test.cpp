// The requests between the nodes of a cluster: queries, peaks, scores and
// matches read back as written, malformed ones refused.
#include "server/cluster/candidate_wire.h"

#include <gtest/gtest.h>

namespace klyra::server {
namespace {

// Values are written with a body function, read back with ReadQueryBody or ReadAnswerBody, and
// compared field by field; hand-written bodies with something missing or wrong must throw
// CandidateWireError. The reader of an answer is told which kind of query it answers, so the tests
// pass the kind that fits the body. Match and Candidate build the sample values, and the two
// ExpectSame helpers compare them. The tests share no state and can run in any order.
MatchResult Match(int64_t recording, double score) {
  MatchResult match;
  match.recordingId = recording;
  match.songId = recording + 100;
  match.ordinal = 2;
  match.score = score;
  // The cast cuts the fraction off: a score of 0.91234567890123456 gives 91, and 0.5 gives 50.
  match.confidence = static_cast<int32_t>(score * 100);
  match.positionMs = -1250;
  // Fifteen significant digits and a minus sign: printed with the usual six digits it would read
  // back as -0.0123457 and fail the exact comparison.
  match.speed = -0.0123456789012345;
  return match;
}

// The fixed fields all differ from one another, so two of them swapped on the way would show. The
// offset is the caller's, which lets the tests send negative, zero and large ones.
MatchCandidate Candidate(int64_t recording, int32_t offset) {
  MatchCandidate candidate;
  candidate.recordingId = recording;
  candidate.songId = recording + 100;
  candidate.ordinal = 3;
  candidate.array = 2;
  candidate.offset = offset;
  candidate.peakVotes = 17;
  candidate.votes = 40;
  return candidate;
}

// EXPECT rather than ASSERT, so one run reports every field that differs.
void ExpectSameCandidate(const MatchCandidate& read, const MatchCandidate& written) {
  EXPECT_EQ(read.recordingId, written.recordingId);
  EXPECT_EQ(read.songId, written.songId);
  EXPECT_EQ(read.ordinal, written.ordinal);
  EXPECT_EQ(read.array, written.array);
  EXPECT_EQ(read.offset, written.offset);
  EXPECT_EQ(read.peakVotes, written.peakVotes);
  EXPECT_EQ(read.votes, written.votes);
}

void ExpectSameMatch(const MatchResult& read, const MatchResult& written) {
  EXPECT_EQ(read.recordingId, written.recordingId);
  EXPECT_EQ(read.songId, written.songId);
  EXPECT_EQ(read.ordinal, written.ordinal);
  EXPECT_EQ(read.score, written.score);  // exactly: ranks must not move
  EXPECT_EQ(read.confidence, written.confidence);
  EXPECT_EQ(read.positionMs, written.positionMs);
  EXPECT_EQ(read.speed, written.speed);
}

TEST(CandidateWire, QueriesReadBackAsWritten) {
  CandidateQuery identify;
  identify.kind = CandidateQuery::Kind::kIdentify;
  identify.maxResults = 18;
  // The rows start with a zero byte and hold 255 and two newline bytes (10 and '\n' are the same
  // value). A reader that stopped at a zero, or split the whole body into lines, would lose part
  // of them.
  identify.frames = {0, 1, 2, 3, 4, 5, 6, 7, 8, 255, 10, '\n', 12, 13, 14, 15, 16, 17, 18, 19};
  const CandidateQuery read = ReadQueryBody(QueryBody(identify));
  EXPECT_EQ(read.kind, CandidateQuery::Kind::kIdentify);
  EXPECT_EQ(read.maxResults, 18u);
  EXPECT_EQ(read.frames, identify.frames);

  CandidateQuery verify;
  verify.kind = CandidateQuery::Kind::kVerify;
  verify.songId = 42;
  // A missing ordinal must come back as missing, not as some number, so the query is sent once
  // without one and once with 3.
  for (const std::optional<int32_t> ordinal :
       {std::optional<int32_t>(), std::optional<int32_t>(3)}) {
    verify.ordinal = ordinal;
    const CandidateQuery back = ReadQueryBody(QueryBody(verify));
    EXPECT_EQ(back.kind, CandidateQuery::Kind::kVerify);
    EXPECT_EQ(back.songId, 42);
    EXPECT_EQ(back.ordinal, ordinal);
    EXPECT_TRUE(back.frames.empty());
  }

  // The two phases: rows that hold newlines follow the candidate lines.
  for (const bool secondStage : {false, true}) {
    CandidateQuery candidates;
    candidates.secondStage = secondStage;
    candidates.frames = identify.frames;
    const CandidateQuery peaks = ReadQueryBody(QueryBody(candidates));
    // The kind was not set above, so this also holds a fresh CandidateQuery to being of kind
    // kCandidates.
    EXPECT_EQ(peaks.kind, CandidateQuery::Kind::kCandidates);
    EXPECT_EQ(peaks.secondStage, secondStage);
    EXPECT_EQ(peaks.frames, identify.frames);

    // The copy keeps the frames and the stage; only the kind, the result bound and the candidate
    // list are new.
    CandidateQuery score = candidates;
    score.kind = CandidateQuery::Kind::kScore;
    score.maxResults = 11;
    // The second recording id, 1099511627776, does not fit in 32 bits, and the first offset is
    // negative, so width and sign are both tested.
    score.candidates = {Candidate(5, -40), Candidate(int64_t{1} << 40, 123456)};
    const CandidateQuery scored = ReadQueryBody(QueryBody(score));
    EXPECT_EQ(scored.kind, CandidateQuery::Kind::kScore);
    EXPECT_EQ(scored.maxResults, 11u);
    EXPECT_EQ(scored.secondStage, secondStage);
    ASSERT_EQ(scored.candidates.size(), 2u);
    for (size_t i = 0; i < 2; ++i) ExpectSameCandidate(scored.candidates[i], score.candidates[i]);
    EXPECT_EQ(scored.frames, identify.frames);
  }
}

TEST(CandidateWire, RefusesMalformedQueries) {
  // Each body breaks one or more rules of the form: no line end after "identify 3", an unknown
  // word "merge", an ordinal left out or not a number, or three bytes where whole rows belong.
  // Among the score bodies, some announce candidates that do not follow, and "1 2 3" gives three
  // numbers where a candidate has seven fields.
  for (const char* body :
       {"", "identify 3", "identify\n", "merge 3\n", "verify 5\n", "verify 5 x\n",
        "identify 3\n123", "candidates\n", "candidates 3\n", "score 3 1\n", "score 3 1 2\n",
        "score 3 1 1\n1 2 3\n", "score 3 1 5000\n", "score 3 2 1\n1 2 3 4 5 6 7\n123"}) {
    EXPECT_THROW(ReadQueryBody(body), CandidateWireError) << body;
  }
}

TEST(CandidateWire, AnswersReadBackExactly) {
  // Seventeen significant digits are enough to restore any double exactly. The matches are
  // compared by index, so their order, 7 before 3, has to survive as well.
  const std::vector<MatchResult> matches = {Match(7, 0.91234567890123456), Match(3, 0.5)};
  for (const CandidateQuery::Kind kind :
       {CandidateQuery::Kind::kIdentify, CandidateQuery::Kind::kVerify}) {
    const std::vector<MatchResult> read = ReadAnswerBody(kind, CandidatesBody(matches)).matches;
    ASSERT_EQ(read.size(), 2u);
    for (size_t i = 0; i < 2; ++i) ExpectSameMatch(read[i], matches[i]);
    // An empty body is a valid answer here and means no matches, unlike an empty query or an empty
    // peaks answer, which are refused. The line below stops after four of a match's seven fields.
    EXPECT_TRUE(ReadAnswerBody(kind, "").matches.empty());
    EXPECT_THROW(ReadAnswerBody(kind, "7 107 2 0.9\n"), CandidateWireError);
  }

  CandidatePeaks peaks;
  // Only one of the two flags is set, so reading them in the wrong order would fail the checks
  // below.
  peaks.leftOutItsKeys = true;
  peaks.peaks = {Candidate(9, 0), Candidate(4, -7)};
  const CandidatePeaks readPeaks =
      ReadAnswerBody(CandidateQuery::Kind::kCandidates, PeaksBody(peaks)).peaks;
  EXPECT_TRUE(readPeaks.leftOutItsKeys);
  EXPECT_FALSE(readPeaks.itsKeysRepeat);
  ASSERT_EQ(readPeaks.peaks.size(), 2u);
  for (size_t i = 0; i < 2; ++i) ExpectSameCandidate(readPeaks.peaks[i], peaks.peaks[i]);
  // In turn: nothing at all, one flag missing, a flag that is neither 0 nor 1, a misspelt first
  // word, and a candidate line of two numbers instead of seven.
  for (const char* body : {"", "peaks 1\n", "peaks 2 0\n", "peeks 0 0\n", "peaks 0 0\n1 2\n"})
    EXPECT_THROW(ReadAnswerBody(CandidateQuery::Kind::kCandidates, body), CandidateWireError)
        << body;

  // One refined, one scored coarsely only, one cut short.
  std::vector<ScoredCandidate> scored(3);
  scored[0] = {Candidate(7, 12), 0.87654321098765432, Match(7, 0.91234567890123456)};
  scored[1] = {Candidate(8, -3), 0.21, std::nullopt};
  scored[2] = {Candidate(9, 0), -2.0, std::nullopt};
  // Match sets ordinal 2 and Candidate sets 3. ExpectSameMatch compares ordinals, so the refined
  // match must agree with its candidate before it is written.
  scored[0].refined->ordinal = scored[0].candidate.ordinal;  // the candidate's recording
  const std::vector<ScoredCandidate> readScored =
      ReadAnswerBody(CandidateQuery::Kind::kScore, ScoresBody(scored)).scored;
  ASSERT_EQ(readScored.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    ExpectSameCandidate(readScored[i].candidate, scored[i].candidate);
    EXPECT_EQ(readScored[i].coarse, scored[i].coarse);
    // ASSERT, because the next line dereferences the read match whenever the written one exists.
    ASSERT_EQ(readScored[i].refined.has_value(), scored[i].refined.has_value());
    if (scored[i].refined) ExpectSameMatch(*readScored[i].refined, *scored[i].refined);
  }
  // The lines end too early or hold a wrong word: no coarse score after the seven candidate
  // fields, nothing after the coarse score, "x" in the place of the refined part, and a refined
  // part that breaks off. A candidate without a refined match therefore still needs something
  // written in that place.
  for (const char* body : {"1 2 3 4 5 6 7\n", "1 2 3 4 5 6 7 0.5\n", "1 2 3 4 5 6 7 0.5 x\n",
                           "1 2 3 4 5 6 7 0.5 0.6 1\n"})
    EXPECT_THROW(ReadAnswerBody(CandidateQuery::Kind::kScore, body), CandidateWireError) << body;
}

}  // namespace
}  // namespace klyra::server
