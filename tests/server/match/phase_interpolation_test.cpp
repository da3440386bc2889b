// Levels between frames: a table of level pairs and shifts with the level
// their power average gives, the same rule checked on a grid against its
// definition, and whole rows shifted by each quarter.
#include "server/match/phase_interpolation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "walk_rows.h"

namespace klyra::test {
namespace {

// The definition: the level whose centre stands for the power average,
// (1 - s) of the first frame and s of the second, s = quarter / 4, at 32
// levels a decade.
int LevelByDefinition(int a, int b, int quarter) {
  const double s = quarter / 4.0;
  const double power =
      (1.0 - s) * std::pow(10.0, (a + 0.5) / 32.0) + s * std::pow(10.0, (b + 0.5) / 32.0);
  return std::clamp(static_cast<int>(std::floor(32.0 * std::log10(power))), 0, 255);
}

TEST(PhaseInterpolation, LevelIsThePowerAverage) {
  struct Case {
    int a, b, quarter, level;
  };
  const Case cases[] = {
      {100, 100, 1, 100}, {100, 100, 3, 100},  // equal levels stay
      {0, 0, 2, 0},       {255, 255, 1, 255},  // at both ends of the scale
      {100, 132, 2, 124},                      // a decade apart: the louder frame rules
      {100, 132, 1, 116}, {132, 100, 1, 128},  // a quarter of the way from each side
      {0, 255, 2, 245},   {255, 0, 2, 245},    // half way is symmetric
      {0, 255, 1, 236},   {0, 255, 3, 251},    // silence against full scale
      {100, 101, 2, 101},                      // one level apart
  };
  for (const Case& c : cases) {
    EXPECT_EQ(server::InterpolatedLevel(c.a, c.b, c.quarter), c.level)
        << c.a << " " << c.b << " " << c.quarter;
  }
  for (int a = 0; a <= 255; a += 5) {
    for (int b = 0; b <= 255; b += 3) {
      for (int quarter = 1; quarter <= 3; ++quarter) {
        const int level = server::InterpolatedLevel(a, b, quarter);
        ASSERT_EQ(level, LevelByDefinition(a, b, quarter)) << a << " " << b << " " << quarter;
        ASSERT_EQ(level, server::InterpolatedLevel(b, a, 4 - quarter));
        ASSERT_GE(level, std::min(a, b));
        ASSERT_LE(level, std::max(a, b));
      }
    }
  }
}

TEST(PhaseInterpolation, ShiftedRowsInterpolateEveryBandOfNeighbouringRows) {
  const std::vector<uint8_t> walk = WalkRows(7, 50);
  const server::FrameView rows(walk);
  struct Case {
    size_t frames;
    int quarter;
    size_t shifted;
  };
  for (const Case& c : {Case{50, 0, 50}, Case{50, 1, 49}, Case{50, 2, 49}, Case{50, 3, 49},
                        Case{1, 2, 0}, Case{0, 0, 0}, Case{0, 3, 0}}) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, quarter " << c.quarter);
    const std::vector<uint8_t> out = server::ShiftedRows(rows.Slice(0, c.frames), c.quarter);
    ASSERT_EQ(out.size(), c.shifted * server::kFingerprintBands);
    const server::FrameView shifted(out);
    for (size_t t = 0; t < c.shifted; ++t) {
      for (int b = 0; b < server::kFingerprintBands; ++b) {
        const int want = c.quarter == 0 ? rows.Band(t, b)
                                        : server::InterpolatedLevel(rows.Band(t, b),
                                                                    rows.Band(t + 1, b), c.quarter);
        ASSERT_EQ(shifted.Band(t, b), want) << t << " " << b;
      }
    }
  }
}

}  // namespace
}  // namespace klyra::test
