// The two-phase identification over shards against one matcher holding
// every shard: over a table of queries (clean and noisy excerpts, music
// never indexed, a quiet steady passage, several result bounds) the merged
// answer equals the whole matcher's, matches and non-matches alike, and
// every shard scores only the candidates it holds.
#include <gtest/gtest.h>

#include <memory>

#include "server/cluster/shard_set.h"
#include "server/cluster/sharded_search.h"
#include "synthesized_music.h"

namespace klyra::test {
namespace {

// The same nine songs go into one matcher holding everything and into three that hold a shard
// each, and every query is run both ways. On the sharded side TwoPhaseIdentify works through two
// callbacks: gather collects candidate peaks from all shards, and score hands a candidate list to
// all shards and joins what they return. Results must be equal to the last bit, not merely close.
constexpr uint32_t kRate = 11025;
constexpr double kSongSeconds = 30.0;
constexpr int kSongs = 9;
constexpr uint32_t kShards = 3;

TEST(TwoPhaseSearch, MergedShardsAnswerAsOneMatcherHoldingThemAll) {
  server::Matcher whole;
  std::vector<std::unique_ptr<server::Matcher>> shards;
  for (uint32_t k = 0; k < kShards; ++k) shards.push_back(std::make_unique<server::Matcher>());
  std::vector<std::vector<int16_t>> songs;
  for (int s = 1; s <= kSongs; ++s) {
    songs.push_back(
        s == kSongs ? SynthMusicWithASteadyPassage(kRate, kSongSeconds, static_cast<uint32_t>(s))
                    : SynthMusic(kRate, kSongSeconds, static_cast<uint32_t>(s)));
    // The song's number serves as both recording id and song id, and the same fingerprints go to
    // the whole matcher and to the one shard that owns the song.
    const server::RecordingFingerprints recording{s, s, 1, {FingerprintOf(songs.back(), kRate)}};
    whole.Add(recording);
    shards[server::ShardOfSong(s, kShards)]->Add(recording);
  }
  const std::vector<int16_t> unknown = SynthMusic(kRate, kSongSeconds, 60);
  struct QueryCase {
    const char* name;
    const std::vector<int16_t>* song;
    double startSeconds;
    double snrDb;
    size_t maxResults;
  };
  // The cases point into songs, so the table may be built only once the loop above has finished:
  // another push_back could move the elements and leave the pointers dangling.
  const std::vector<QueryCase> cases = {
      {"clean", &songs[0], 3.3, 200.0, 1},
      {"clean, several", &songs[4], 12.7, 30.0, 10},
      {"noisy", &songs[2], 20.1, 5.0, 3},
      {"very noisy", &songs[5], 7.7, 0.0, 10},
      {"unknown", &unknown, 9.0, 200.0, 10},
      {"unknown, noisy", &unknown, 2.0, 10.0, 1},
      {"quiet", &songs[kSongs - 1], 12.0, 200.0, 3},
  };
  size_t matched = 0, unmatched = 0;
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each excerpt is 8 seconds, 88200 samples. The latest start, 20.1 seconds, ends at 28.1 and
    // so stays within the 30 seconds of a song.
    const std::vector<uint8_t> rows = FingerprintOf(
        Excerpt(*c.song, static_cast<size_t>(c.startSeconds * kRate), 8 * kRate, c.snrDb, 4),
        kRate);
    const server::FrameView query(rows);
    // Keeps one entry per shard, in shard order. It captures the query by reference, as score
    // does, so neither may be used beyond this round of the loop.
    const auto gather = [&](bool secondStage) {
      std::vector<server::CandidatePeaks> found;
      for (const auto& shard : shards) found.push_back(shard->Candidates(query, secondStage));
      return found;
    };
    const auto score = [&](const std::vector<server::MatchCandidate>& candidates, size_t results,
                           bool secondStage) {
      std::vector<server::ScoredCandidate> scored;
      for (uint32_t k = 0; k < kShards; ++k) {
        // Every shard is given the full candidate list and must pick out its own. The check inside
        // fails if a shard scores a song that another one owns, which would put that song in the
        // merged answer from the wrong place.
        for (const server::ScoredCandidate& entry :
             shards[k]->Scored(query, candidates, results, secondStage)) {
          EXPECT_EQ(server::ShardOfSong(entry.candidate.songId, kShards), k);
          scored.push_back(entry);
        }
      }
      return scored;
    };
    const std::vector<server::MatchResult> merged =
        server::TwoPhaseIdentify(whole, c.maxResults, gather, score);
    const std::vector<server::MatchResult> expected = whole.Identify(query, c.maxResults);
    (expected.empty() ? unmatched : matched) += 1;
    // ASSERT, because the loop below indexes merged by the length of expected. Two empty answers
    // count as equal.
    ASSERT_EQ(merged.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(merged[i].recordingId, expected[i].recordingId);
      EXPECT_EQ(merged[i].score, expected[i].score);
      EXPECT_EQ(merged[i].confidence, expected[i].confidence);
      EXPECT_EQ(merged[i].positionMs, expected[i].positionMs);
      EXPECT_EQ(merged[i].speed, expected[i].speed);
    }
  }
  // Both kinds of answer were compared.
  EXPECT_GE(matched, 4u);
  // Five cases use indexed songs and two use unknown music. These bounds stop the test from
  // passing on empty answers alone, while letting one indexed query go unmatched.
  EXPECT_GE(unmatched, 2u);
}

}  // namespace
}  // namespace klyra::test
