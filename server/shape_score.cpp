/*
 * Scores how well a query's spectral shape fits a reference at a given start and speed, and
 * searches for the best such placement. ShapeCorrelation maps each sampled query frame to a
 * quarter-frame position, picks the stored phase and frame from it and gathers sums in one pass.
 * BestAlignment calls it over a coarse grid, then over a finer one around the winner.
 */
#include "server/shape_score.h"

#include <cmath>

namespace klyra::server {
namespace {

// Differences of bands b and b + 1 for b = 1 .. 6: 250 Hz to 2828 Hz.
constexpr int kShapeFirstBand = 1;
constexpr int kShapeDifferences = 6;

// Search ranges of BestAlignment: two frames either way around the voted
// middle, speeds up to 2% off in steps small enough that the drift at the
// window's ends stays within a third of a frame.
constexpr int kSearchQuarterFrames = 8;
constexpr double kMaxSpeed = 0.02;
constexpr double kSpeedStep = 0.004;
constexpr int kCoarseStride = 3;

// Start 10, speed 0.01 and t 100 give 10 + 404 = 414, which is frame 103 of phase 2.
int64_t ReferencePosition(const Alignment& alignment, size_t t) {
  return alignment.start4 +
         std::llround(static_cast<double>(t) * kPhases * (1.0 + alignment.speed));
}

}  // namespace

double ShapeCorrelation(const FrameView& query, const PhasedFrames& reference,
                        const Alignment& alignment, int stride) {
  // Means are kept per difference, but squares and products are pooled, so the result is one
  // correlation over all six.
  int64_t sumQ[kShapeDifferences] = {}, sumR[kShapeDifferences] = {};
  int64_t sumQQ = 0, sumRR = 0, sumQR = 0;
  int64_t used = 0, sampled = 0;
  for (size_t t = 0; t < query.Frames(); t += static_cast<size_t>(stride)) {
    ++sampled;
    const int64_t position = ReferencePosition(alignment, t);
    // Must come before the division and remainder: -1 % 4 is -1 in C++ and would index outside the
    // phases.
    if (position < 0) continue;
    const FrameView& phase = reference[position % kPhases];
    const auto frame = static_cast<size_t>(position / kPhases);
    if (frame >= phase.Frames()) continue;
    const uint8_t* q = query.Row(t);
    const uint8_t* r = phase.Row(frame);
    for (int j = 0; j < kShapeDifferences; ++j) {
      const int band = kShapeFirstBand + j;
      const int x = q[band] - q[band + 1];
      const int y = r[band] - r[band + 1];
      sumQ[j] += x;
      sumR[j] += y;
      sumQQ += x * x;
      sumRR += y * y;
      sumQR += x * y;
    }
    ++used;
  }
  // One frame has no variance once its mean is removed. Of 20 sampled frames at least 10 must fall
  // inside, so a short overlap cannot win by chance.
  if (used < 2 || 2 * used < sampled) return 0.0;
  // Each difference's mean is removed: sum over j of (S_xy - S_x S_y / n).
  const double n = static_cast<double>(used);
  double covariance = static_cast<double>(sumQR);
  double varianceQ = static_cast<double>(sumQQ);
  double varianceR = static_cast<double>(sumRR);
  for (int j = 0; j < kShapeDifferences; ++j) {
    covariance -= static_cast<double>(sumQ[j]) * static_cast<double>(sumR[j]) / n;
    varianceQ -= static_cast<double>(sumQ[j]) * static_cast<double>(sumQ[j]) / n;
    varianceR -= static_cast<double>(sumR[j]) * static_cast<double>(sumR[j]) / n;
  }
  // A constant shape leaves no variance to divide by, and rounding can even take it slightly below
  // 0.
  if (varianceQ <= 0.0 || varianceR <= 0.0) return 0.0;
  return covariance / std::sqrt(varianceQ * varianceR);
}

ScoredAlignment BestAlignment(const FrameView& query, const PhasedFrames& reference,
                              int64_t coarseMiddle4) {
  const double middle = static_cast<double>(query.Frames() / 2) * kPhases;
  ScoredAlignment best;
  best.score = -2.0;
  // Rounded, since the quotient may come out just under 5 and truncation would then lose a step at
  // each end.
  const int speedSteps = static_cast<int>(std::lround(kMaxSpeed / kSpeedStep));
  for (int s = -speedSteps; s <= speedSteps; ++s) {
    const double speed = s * kSpeedStep;
    // Keeps the middle frame in place at every speed: with 200 query frames and speed 0.02 the
    // start lies 408 quarter frames before coarseMiddle4.
    const int64_t centre = coarseMiddle4 - std::llround(middle * (1.0 + speed));
    for (int d = -kSearchQuarterFrames; d <= kSearchQuarterFrames; ++d) {
      const Alignment alignment{centre + d, speed};
      const double score = ShapeCorrelation(query, reference, alignment, kCoarseStride);
      if (score > best.score) best = {alignment, score};
    }
  }
  const Alignment coarse = best.alignment;
  // Coarse scores come from every third frame and do not compare with full ones, so the refinement
  // starts afresh; its grid includes the coarse winner.
  best.score = -2.0;
  for (int s = -1; s <= 1; ++s) {
    for (int d = -2; d <= 2; ++d) {
      const Alignment alignment{coarse.start4 + d, coarse.speed + s * kSpeedStep / 2};
      const double score = ShapeCorrelation(query, reference, alignment, 1);
      if (score > best.score) best = {alignment, score};
    }
  }
  return best;
}

}  // namespace klyra::server
