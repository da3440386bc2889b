// The matcher's search settings on synthesized songs: with few refined
// alignments or short buckets the right song and place are still found;
// when every bucket is skipped nothing is, however clean the query.
#include "server/match/matcher.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace klyra::test
