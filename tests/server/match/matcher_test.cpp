// The matcher's search settings on synthesized songs: with few refined
// alignments or short buckets the right song and place are still found;
// when every bucket is skipped nothing is, however clean the query. And the
// bounded search against an exhaustive one: over clean, noisy, unknown and
// quiet, steady queries both give the same answer or none. The search's
// steps called one by one give the one-shot search's matches.
#include "server/match/matcher.h"

#include <gtest/gtest.h>

#include <limits>

#include "synthesized_music.h"

namespace klyra::test {
namespace {

constexpr uint32_t kRate = 44100;
constexpr int kSongs = 4;
constexpr double kSongSeconds = 40.0;
// 17.3 s: not on a frame boundary.
constexpr size_t kOffset = static_cast<size_t>(17.3 * kRate);

struct SettingsCase {
  const char* name;
  size_t refined;
  size_t maxBucket;
  bool found;
};

class MatcherSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(MatcherSettingsTest, FindsTheExcerptWithinItsBudget) {
  const SettingsCase& c = GetParam();
  server::MatcherSettings settings;
  settings.refined = c.refined;
  settings.maxBucket = c.maxBucket;
  server::Matcher matcher(settings);
  for (int s = 1; s <= kSongs; ++s) {
    // One phase, as an upload holds: the query is shifted to meet it.
    const std::vector<int16_t> song = SynthMusic(kRate, kSongSeconds, static_cast<uint32_t>(s));
    matcher.Add(server::RecordingFingerprints{s, s, 1, {FingerprintOf(song, kRate)}});
  }

  const std::vector<int16_t> song = SynthMusic(kRate, kSongSeconds, 3);
  const std::vector<uint8_t> rows =
      FingerprintOf(Excerpt(song, kOffset, 10 * kRate, 15.0, 9), kRate);
  const std::vector<server::MatchResult> matches = matcher.Identify(server::FrameView(rows), 5);
  if (!c.found) {
    EXPECT_TRUE(matches.empty());
    return;
  }
  ASSERT_FALSE(matches.empty());
  EXPECT_EQ(matches[0].songId, 3);
  EXPECT_NEAR(matches[0].positionMs, 17300, 60);
  ASSERT_TRUE(matcher.Verify(server::FrameView(rows), 3, std::nullopt).has_value());
}

INSTANTIATE_TEST_SUITE_P(Settings, MatcherSettingsTest,
                         ::testing::Values(SettingsCase{"Defaults", 3, 4096, true},
                                           SettingsCase{"OneRefined", 1, 4096, true},
                                           SettingsCase{"ShortBuckets", 3, 4, true},
                                           SettingsCase{"NoBucket", 3, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MatcherSearch, BoundedVotesAnswerAsAnExhaustiveVote) {
  // The fast path with a first budget small enough for this catalogue to
  // bind it, against every posting of every list.
  server::MatcherSettings fast;
  fast.maxVotes = 100;
  server::MatcherSettings exhaustive;
  exhaustive.maxVotes = std::numeric_limits<size_t>::max() / 2;
  exhaustive.retryVotes = exhaustive.maxVotes;
  exhaustive.maxBucket = std::numeric_limits<size_t>::max() / 2;
  server::Matcher bounded(fast), full(exhaustive);
  std::vector<std::vector<int16_t>> songs;
  for (int s = 1; s <= kSongs; ++s) {
    songs.push_back(
        s == kSongs ? SynthMusicWithASteadyPassage(kRate, kSongSeconds, static_cast<uint32_t>(s))
                    : SynthMusic(kRate, kSongSeconds, static_cast<uint32_t>(s)));
    const server::RecordingFingerprints recording{s, s, 1, {FingerprintOf(songs.back(), kRate)}};
    bounded.Add(recording);
    full.Add(recording);
  }
  const std::vector<int16_t> unknown = SynthMusic(kRate, kSongSeconds, 99);
  struct QueryCase {
    const char* name;
    const std::vector<int16_t>* song;
    double startSeconds;
    double snrDb;
    int64_t truth;  // what the exhaustive vote must answer, -1: nothing
  };
  const std::vector<QueryCase> cases = {
      {"clean", &songs[1], 17.3, 200.0, 2},
      {"noisy", &songs[2], 5.1, 3.0, 3},
      {"unknown", &unknown, 12.0, 200.0, -1},
      // Starts on a frame boundary (500 frames in): every frame alike.
      {"quiet", &songs[kSongs - 1], 15.0, 200.0, kSongs},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> rows = FingerprintOf(
        Excerpt(*c.song, static_cast<size_t>(c.startSeconds * kRate), 10 * kRate, c.snrDb, 5),
        kRate);
    const auto top = [&](const server::Matcher& matcher) {
      const std::vector<server::MatchResult> found = matcher.Identify(server::FrameView(rows), 1);
      return found.empty() ? int64_t{-1} : found[0].songId;
    };
    EXPECT_EQ(top(full), c.truth);
    EXPECT_EQ(top(bounded), top(full));
  }
}

TEST(MatcherSearch, ItsStepsGiveTheOneShotMatches) {
  server::Matcher matcher;
  std::vector<std::vector<int16_t>> songs;
  for (int s = 1; s <= kSongs; ++s) {
    songs.push_back(SynthMusic(kRate, kSongSeconds, static_cast<uint32_t>(s)));
    matcher.Add(server::RecordingFingerprints{s, s, 1, {FingerprintOf(songs.back(), kRate)}});
  }
  const std::vector<int16_t> unknown = SynthMusic(kRate, kSongSeconds, 77);
  struct QueryCase {
    const std::vector<int16_t>* song;
    double startSeconds;
    double snrDb;
    size_t maxResults;
  };
  for (const QueryCase& c :
       {QueryCase{&songs[0], 3.3, 200.0, 1}, QueryCase{&songs[1], 21.0, 5.0, 3},
        QueryCase{&songs[2], 9.0, 0.0, 10}, QueryCase{&unknown, 8.0, 200.0, 3}}) {
    SCOPED_TRACE(c.startSeconds);
    const std::vector<uint8_t> rows = FingerprintOf(
        Excerpt(*c.song, static_cast<size_t>(c.startSeconds * kRate), 8 * kRate, c.snrDb, 3),
        kRate);
    const server::FrameView query(rows);
    const server::CandidatePeaks peaks = matcher.Candidates(query, false);
    const std::vector<server::MatchResult> stepped = matcher.Accepted(
        matcher.Matches(matcher.Scored(query, matcher.Chosen(peaks.peaks), c.maxResults, false)),
        c.maxResults);
    const std::vector<server::MatchResult> oneShot = matcher.Identify(query, c.maxResults);
    ASSERT_EQ(stepped.size(), oneShot.size());
    for (size_t i = 0; i < oneShot.size(); ++i) {
      EXPECT_EQ(stepped[i].recordingId, oneShot[i].recordingId);
      EXPECT_EQ(stepped[i].score, oneShot[i].score);
      EXPECT_EQ(stepped[i].positionMs, oneShot[i].positionMs);
    }
  }
}

}  // namespace
}  // namespace klyra::test
