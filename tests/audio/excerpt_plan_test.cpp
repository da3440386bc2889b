/*
 * Checks PlanExcerpt on plain numbers, with no audio behind them. Each row names the expected
 * status, and rows that expect success also give the planned seconds, while the excerpt's samples
 * must stay empty.
 */
#include <gtest/gtest.h>

#include "audio/excerpt.h"

namespace klyra {
namespace {

// The rule for sources that decode their own samples: counts over all
// channels, 64-bit, and channel counts the WAV reader would refuse.
TEST(PlanExcerptTest, RuleFromCounts) {
  // Counts cover all channels: 2 * 44100 * 39 / 10 is 343980 samples, 171990 frames, 3.9 s. The
  // last row has 4800000000 samples, which a 32-bit count would wrap.
  const struct {
    const char* name;
    uint64_t totalSamples;
    uint32_t channels, rate;
    ExcerptStatus status;
    uint32_t song, start, seconds;
  } cases[] = {
      {"rate 0", 44100 * 20, 1, 0, ExcerptStatus::kUnsupportedRate, 0, 0, 0},
      {"no channels", 44100 * 20, 0, 44100, ExcerptStatus::kNotMonoOrStereo, 0, 0, 0},
      {"3.9 s stereo", 2 * 44100 * 39 / 10, 2, 44100, ExcerptStatus::kTooShort, 0, 0, 0},
      {"4 s", 44100 * 4, 1, 44100, ExcerptStatus::kOk, 4, 0, 4},
      {"85 s stereo", 2 * 44100 * 85, 2, 44100, ExcerptStatus::kOk, 85, 0, 10},
      {"86 s", 22050 * 86, 1, 22050, ExcerptStatus::kOk, 86, 65, 10},
      {"six channels", 6 * 44100 * 60, 6, 44100, ExcerptStatus::kNotMonoOrStereo, 0, 0, 0},
      {"beyond 32 bits", uint64_t{2} * 48000 * 50000, 2, 48000, ExcerptStatus::kOk, 50000, 65, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Excerpt excerpt;
    ASSERT_EQ(PlanExcerpt(c.totalSamples, c.channels, c.rate, excerpt), c.status);
    // The zeros in refused rows are placeholders and are not compared.
    if (c.status != ExcerptStatus::kOk) continue;
    EXPECT_EQ(excerpt.songSeconds, c.song);
    EXPECT_EQ(excerpt.startSeconds, c.start);
    EXPECT_EQ(excerpt.excerptSeconds, c.seconds);
    EXPECT_EQ(excerpt.sampleRate, c.rate);
    EXPECT_TRUE(excerpt.samples.empty());
  }
}

}  // namespace
}  // namespace klyra
