// The requests between the nodes of a cluster: queries and candidate lists
// read back as written, malformed ones refused, and the shards' matches
// merged best first.
#include "server/cluster/candidate_wire.h"

#include <gtest/gtest.h>

#include "server/cluster/sharded_search.h"

namespace klyra::server {
namespace {

MatchResult Match(int64_t recording, double score) {
  MatchResult match;
  match.recordingId = recording;
  match.songId = recording + 100;
  match.ordinal = 2;
  match.score = score;
  match.confidence = static_cast<int32_t>(score * 100);
  match.positionMs = -1250;
  match.speed = -0.0123456789012345;
  return match;
}

TEST(CandidateWire, QueriesReadBackAsWritten) {
  CandidateQuery identify;
  identify.maxResults = 18;
  identify.frames = {0, 1, 2, 3, 4, 5, 6, 7, 8, 255, 10, '\n', 12, 13, 14, 15, 16, 17, 18, 19};
  const CandidateQuery read = ReadQueryBody(QueryBody(identify));
  EXPECT_EQ(read.kind, CandidateQuery::Kind::kIdentify);
  EXPECT_EQ(read.maxResults, 18u);
  EXPECT_EQ(read.frames, identify.frames);

  CandidateQuery verify;
  verify.kind = CandidateQuery::Kind::kVerify;
  verify.songId = 42;
  for (const std::optional<int32_t> ordinal :
       {std::optional<int32_t>(), std::optional<int32_t>(3)}) {
    verify.ordinal = ordinal;
    const CandidateQuery back = ReadQueryBody(QueryBody(verify));
    EXPECT_EQ(back.kind, CandidateQuery::Kind::kVerify);
    EXPECT_EQ(back.songId, 42);
    EXPECT_EQ(back.ordinal, ordinal);
    EXPECT_TRUE(back.frames.empty());
  }
}

TEST(CandidateWire, RefusesMalformedQueries) {
  for (const char* body : {"", "identify 3", "identify\n", "merge 3\n", "verify 5\n",
                           "verify 5 x\n", "identify 3\n123"}) {
    EXPECT_THROW(ReadQueryBody(body), CandidateWireError) << body;
  }
}

TEST(CandidateWire, CandidatesReadBackExactly) {
  const std::vector<MatchResult> matches = {Match(7, 0.91234567890123456), Match(3, 0.5)};
  const std::vector<MatchResult> read = ReadCandidatesBody(CandidatesBody(matches));
  ASSERT_EQ(read.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read[i].recordingId, matches[i].recordingId);
    EXPECT_EQ(read[i].songId, matches[i].songId);
    EXPECT_EQ(read[i].ordinal, matches[i].ordinal);
    EXPECT_EQ(read[i].score, matches[i].score);  // exactly: ranks must not move
    EXPECT_EQ(read[i].confidence, matches[i].confidence);
    EXPECT_EQ(read[i].positionMs, matches[i].positionMs);
    EXPECT_EQ(read[i].speed, matches[i].speed);
  }
  EXPECT_TRUE(ReadCandidatesBody("").empty());
  EXPECT_THROW(ReadCandidatesBody("7 107 2 0.9\n"), CandidateWireError);
}

TEST(CandidateWire, MergesShardsBestFirstWithinTheBound) {
  const std::vector<MatchResult> merged =
      MergeShardMatches({{Match(1, 0.7), Match(2, 0.55)}, {}, {Match(3, 0.9), Match(4, 0.7)}}, 3);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].recordingId, 3);
  EXPECT_EQ(merged[1].recordingId, 1);  // equal scores keep the lists' order
  EXPECT_EQ(merged[2].recordingId, 4);
}

}  // namespace
}  // namespace klyra::server
