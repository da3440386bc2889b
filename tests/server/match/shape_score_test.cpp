// The shape score on a table of references made from one walk: gain and a
// fixed equaliser do not count, a mirrored shape scores -1, other music and
// an alignment mostly outside the recording score nothing; then the
// alignment searches find the true place from a voted one a few quarter
// frames off, at both phases. And every quarter-frame position a
// ReferenceShape serves holds the smoothed band differences its definition
// gives (three frames at the position's phase, interpolated between rows,
// clamped at the recording's edges), near both edges too.
#include "server/match/shape_score.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "server/match/phase_interpolation.h"
#include "walk_rows.h"

namespace klyra::test {
namespace {

constexpr size_t kRecordingFrames = 1000;
constexpr size_t kQueryFrames = 400;
constexpr size_t kQueryStart = 300;  // the query's first frame in the recording
// Levels added per band: uneven, so that each band difference moves by its own amount.
constexpr int kEqualiser[server::kFingerprintBands] = {0, 5, 0, 12, 3, 9, 1, 7, 0, 2};

std::vector<uint8_t> Excerpt(const std::vector<uint8_t>& rows, size_t first, size_t frames) {
  return std::vector<uint8_t>(rows.begin() + first * server::kFingerprintBands,
                              rows.begin() + (first + frames) * server::kFingerprintBands);
}

// Every level of rows passed through level(band, value).
std::vector<uint8_t> Mapped(std::vector<uint8_t> rows, const std::function<int(int, int)>& level) {
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i] = static_cast<uint8_t>(level(static_cast<int>(i % server::kFingerprintBands), rows[i]));
  return rows;
}

double ScoreAt(const std::vector<uint8_t>& query, const std::vector<uint8_t>& reference,
               size_t referenceFrame) {
  const server::QueryShape shape{server::FrameView(query)};
  const auto start4 = static_cast<int64_t>(referenceFrame * server::kPhases);
  const server::ReferenceShape window(
      server::FrameView(reference), kQueryFrames,
      start4 + static_cast<int64_t>(kQueryFrames / 2 * server::kPhases));
  return server::ShapeCorrelation(shape, window, server::Alignment{start4, 0.0}, 1);
}

TEST(ShapeScore, CountsOnlyTheShape) {
  const std::vector<uint8_t> recording = WalkRows(1, kRecordingFrames);
  const std::vector<uint8_t> query = Excerpt(recording, kQueryStart, kQueryFrames);
  struct Case {
    const char* reference;
    std::vector<uint8_t> rows;
    size_t at;
    double low, high;
  };
  const std::vector<Case> cases = {
      {"itself", recording, kQueryStart, 0.999, 1.0},
      {"20 levels louder", Mapped(recording, [](int, int v) { return v + 20; }), kQueryStart, 0.999,
       1.0},
      {"a fixed equaliser", Mapped(recording, [](int b, int v) { return v + kEqualiser[b]; }),
       kQueryStart, 0.999, 1.0},
      {"the shape mirrored", Mapped(recording, [](int, int v) { return 255 - v; }), kQueryStart,
       -1.0, -0.999},
      {"another walk", WalkRows(2, kRecordingFrames), kQueryStart, -0.3, 0.3},
      {"the place 40 frames on", recording, kQueryStart + 40, -0.3, 0.3},
      {"mostly past the end", recording, kRecordingFrames - kQueryFrames / 3, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const double score = ScoreAt(query, c.rows, c.at);
    EXPECT_GE(score, c.low) << c.reference;
    EXPECT_LE(score, c.high) << c.reference;
  }
}

TEST(ShapeScore, AlignmentSearchesFindTheTruePlace) {
  const std::vector<uint8_t> recording = WalkRows(3, kRecordingFrames);
  struct Case {
    int quarter;  // the query's phase against the recording's frames
    int votedOff4;
  };
  for (const Case& c : {Case{0, 0}, Case{0, -6}, Case{0, 7}, Case{2, 0}, Case{2, 5}, Case{1, -3}}) {
    SCOPED_TRACE(testing::Message() << "quarter " << c.quarter << ", voted " << c.votedOff4);
    const std::vector<uint8_t> shifted =
        server::ShiftedRows(server::FrameView(recording), c.quarter);
    const std::vector<uint8_t> query = Excerpt(shifted, kQueryStart, kQueryFrames);
    const server::QueryShape shape{server::FrameView(query)};
    const auto true4 = static_cast<int64_t>(kQueryStart * server::kPhases) + c.quarter;
    const int64_t middle4 =
        true4 + static_cast<int64_t>(kQueryFrames / 2 * server::kPhases) + c.votedOff4;
    const server::ReferenceShape window(server::FrameView(recording), kQueryFrames, middle4);
    const server::ScoredAlignment coarse = *server::CoarseAlignment(shape, window, middle4);
    EXPECT_LE(std::abs(coarse.alignment.start4 - true4), 2);
    EXPECT_GT(coarse.score, 0.9);
    const server::ScoredAlignment refined =
        *server::RefinedAlignment(shape, window, coarse.alignment);
    EXPECT_EQ(refined.alignment.start4, true4);
    EXPECT_EQ(refined.alignment.speed, 0.0);
    EXPECT_GT(refined.score, 0.99);
  }
}

// A correlation cut short against a beat only when its whole sum cannot
// exceed the beat, and otherwise the same score: over the true place and
// places off it, other music, noisy and mirrored queries, every stride, and
// an alignment that leaves frames outside the recording.
TEST(ShapeScore, CutsShortOnlyWhatCannotBeatItsBound) {
  const std::vector<uint8_t> recording = WalkRows(7, kRecordingFrames);
  const std::vector<uint8_t> other = WalkRows(8, kRecordingFrames);
  const std::vector<uint8_t> clean = Excerpt(recording, kQueryStart, kQueryFrames);
  // Every level moved by a deterministic jitter of up to +-12.
  const std::vector<uint8_t> noisy = Mapped(clean, [n = 0u](int, int v) mutable {
    n = n * 1103515245u + 12345u;
    return std::clamp(v + static_cast<int>((n >> 16) % 25) - 12, 0, 255);
  });
  const std::vector<uint8_t> mirrored = Mapped(clean, [](int, int v) { return 255 - v; });
  const int64_t true4 = static_cast<int64_t>(kQueryStart * server::kPhases);
  size_t cut = 0, kept = 0;
  for (const auto* query : {&clean, &noisy, &mirrored}) {
    const server::QueryShape shape{server::FrameView(*query)};
    for (const auto* reference : {&recording, &other}) {
      for (const int64_t start4 :
           {true4, true4 + 3, true4 + 40, true4 - 200,
            static_cast<int64_t>((kRecordingFrames - kQueryFrames / 2) * server::kPhases)}) {
        const server::ReferenceShape window(
            server::FrameView(*reference), kQueryFrames,
            start4 + static_cast<int64_t>(kQueryFrames / 2 * server::kPhases));
        for (const int stride : {1, 2, 3}) {
          const server::Alignment alignment{start4, 0.004};
          const double whole = server::ShapeCorrelation(shape, window, alignment, stride);
          for (const double beat : {-1.5, 0.0, 0.1, 0.3, 0.5, 0.8, 0.95, 0.999}) {
            const std::optional<double> above =
                server::ShapeCorrelationAbove(shape, window, alignment, stride, beat);
            if (whole > beat) {
              ASSERT_TRUE(above.has_value()) << whole << " cut against " << beat;
              EXPECT_EQ(*above, whole);
              ++kept;
            } else {
              EXPECT_FALSE(above.has_value());
              ++cut;
            }
          }
        }
      }
    }
  }
  // Both sides of the bound were met.
  EXPECT_GT(cut, 0u);
  EXPECT_GT(kept, 0u);
}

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
