// The shape score's reference features: every quarter-frame position a
// ReferenceShape serves holds the smoothed band differences that its
// definition gives (three frames at the position's phase, interpolated
// between rows, clamped at the recording's edges), near both edges too.
#include "server/match/shape_score.h"

#include <gtest/gtest.h>

#include "server/match/phase_interpolation.h"
#include "walk_rows.h"

namespace klyra::test {
namespace {

constexpr int kDifferences = server::QueryShape::kDifferences;

// The band level at quarter-frame position p of rows: a row, or the level
// between rows p / 4 and p / 4 + 1.
int LevelAt(const server::FrameView& rows, size_t frame, int quarter, int band) {
  return quarter == 0 ? rows.Band(frame, band)
                      : server::InterpolatedLevel(rows.Band(frame, band),
                                                  rows.Band(frame + 1, band), quarter);
}

// The definition: the differences of bands 1..7 summed over the frame and
// its neighbours at the same phase, a neighbour outside the rows (or, between
// rows, without the row after it) replaced by the frame itself.
std::vector<int> FeaturesByDefinition(const server::FrameView& rows, int64_t position4) {
  const auto frame = static_cast<size_t>(position4 / server::kPhases);
  const int quarter = static_cast<int>(position4 % server::kPhases);
  const size_t last = quarter == 0 ? rows.Frames() - 1 : rows.Frames() - 2;
  const size_t at[3] = {frame == 0 ? 0 : frame - 1, frame, frame + 1 <= last ? frame + 1 : frame};
  std::vector<int> features(kDifferences, 0);
  for (const size_t g : at) {
    for (int j = 0; j < kDifferences; ++j)
      features[j] += LevelAt(rows, g, quarter, 1 + j) - LevelAt(rows, g, quarter, 2 + j);
  }
  return features;
}

TEST(ReferenceShape, ServesTheDefinedFeaturesAtEveryPosition) {
  const std::vector<uint8_t> bytes = WalkRows(5, 700);
  const server::FrameView rows(bytes);
  const int64_t positions = (700 - 1) * server::kPhases + 1;
  // A window inside, one cut by the start, one cut by the end, one of a
  // query longer than the recording.
  struct Case {
    size_t queryFrames;
    int64_t middle4;
  };
  for (const Case& c :
       {Case{333, 1400}, Case{333, 30}, Case{333, positions - 20}, Case{900, positions / 2}}) {
    SCOPED_TRACE(c.middle4);
    const server::ReferenceShape reference(rows, c.queryFrames, c.middle4);
    size_t served = 0;
    for (int64_t p = 0; p < positions; ++p) {
      const int16_t* features = reference.At(p);
      if (features == nullptr) continue;
      ++served;
      const std::vector<int> expected = FeaturesByDefinition(rows, p);
      for (int j = 0; j < kDifferences; ++j) ASSERT_EQ(features[j], expected[j]) << p << " " << j;
    }
    EXPECT_GT(served, c.queryFrames * 2);
    EXPECT_EQ(reference.At(positions), nullptr);
  }
}

}  // namespace
}  // namespace klyra::test
