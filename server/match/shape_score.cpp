#include "server/match/shape_score.h"

#include <algorithm>
#include <cmath>

#include "server/match/phase_interpolation.h"
#include "server/match/scratch_bound.h"

namespace klyra::server {
namespace {

// Differences of bands b and b + 1 for b = 1 .. 6: 250 Hz to 2828 Hz.
constexpr int kShapeFirstBand = 1;
constexpr int kDifferences = QueryShape::kDifferences;

// Levels above its floor (32 a decade) at which a band counts fully: 7.5 dB.
constexpr int kFullWeightAbove = 24;

// Search ranges of BestAlignment.
constexpr int kSearchQuarterFrames = 8;
constexpr double kMaxSpeed = 0.02;
constexpr double kCoarseSpeedStep = 0.01;
constexpr int kCoarseStride = 3;
// Positions advance in 16.16 fixed point.
constexpr int kFixedShift = 16;
// The widest speed the coarse and refined searches reach together, and the
// widest start offset: the reference window covers both.
constexpr double kWindowSpeed = kMaxSpeed + kCoarseSpeedStep;
constexpr int64_t kWindowMargin4 = 2 * kSearchQuarterFrames;

// Differences of one row, summed over the row and its two neighbours in
// time (rows outside the array count as the row itself).
void SmoothedShape(const FrameView& rows, size_t t, int* out) {
  const size_t before = t == 0 ? t : t - 1;
  const size_t after = t + 1 < rows.Frames() ? t + 1 : t;
  for (int j = 0; j < kDifferences; ++j) {
    const int band = kShapeFirstBand + j;
    out[j] = rows.Band(before, band) - rows.Band(before, band + 1) + rows.Band(t, band) -
             rows.Band(t, band + 1) + rows.Band(after, band) - rows.Band(after, band + 1);
  }
}

// Weighted sums of query (x) and reference (y) differences over the frames
// summed so far: per difference the weight, weight x and weight y, and the
// weighted squares and products summed over the differences.
struct WeightedSums {
  int64_t w[kDifferences] = {}, q[kDifferences] = {}, r[kDifferences] = {};
  int64_t qq = 0, rr = 0, qr = 0;
  void Add(int j, int64_t weight, int64_t x, int64_t y) {
    w[j] += weight;
    q[j] += weight * x;
    r[j] += weight * y;
    qq += weight * x * x;
    rr += weight * y * y;
    qr += weight * x * y;
  }
  struct Moments {
    double covariance = 0.0;
    double varianceQ = 0.0;
    double varianceR = 0.0;
  };
  // Each difference's weighted mean removed: sum over j of
  // (S_wxy - S_wx S_wy / S_w).
  Moments Centred() const {
    Moments m{static_cast<double>(qr), static_cast<double>(qq), static_cast<double>(rr)};
    for (int j = 0; j < kDifferences; ++j) {
      if (w[j] == 0) continue;
      const double n = static_cast<double>(w[j]);
      m.covariance -= static_cast<double>(q[j]) * static_cast<double>(r[j]) / n;
      m.varianceQ -= static_cast<double>(q[j]) * static_cast<double>(q[j]) / n;
      m.varianceR -= static_cast<double>(r[j]) * static_cast<double>(r[j]) / n;
    }
    return m;
  }
};

// Sampled frames between two looks at the bound of a correlation that may
// be cut short: each look costs about what two frames cost.
constexpr int64_t kBoundEvery = 24;
// Frames are weighted unevenly: the first look comes at this share of the
// frames that would hold 1 - beat^2 of the variance if all weighed alike.
constexpr double kFirstLookShare = 0.8;

}  // namespace

QueryShape::QueryShape(const FrameView& query)
    : frames_(query.Frames()),
      features_(query.Frames() * kDifferences),
      weights_(query.Frames() * kDifferences) {
  int shape[kDifferences];
  for (size_t t = 0; t < frames_; ++t) {
    SmoothedShape(query, t, shape);
    for (int j = 0; j < kDifferences; ++j)
      features_[t * kDifferences + j] = static_cast<int16_t>(shape[j]);
  }
  // Broadband noise lifts every band to a floor that music rises above only
  // now and then: a band's floor is the level that a tenth of the query's
  // frames stay below, and a band near it says more about the noise than
  // about the music.
  if (frames_ == 0) return;
  int floor[kDifferences + 1];
  std::vector<int> levels(frames_);
  for (int j = 0; j <= kDifferences; ++j) {
    for (size_t t = 0; t < frames_; ++t) levels[t] = query.Band(t, kShapeFirstBand + j);
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(frames_ / 10),
                     levels.end());
    floor[j] = levels[frames_ / 10];
  }
  const auto weightOf = [&](size_t t, int j) {
    const int above = query.Band(t, kShapeFirstBand + j) - floor[j];
    return std::clamp(above * kFullWeight / kFullWeightAbove, 1, kFullWeight);
  };
  for (size_t t = 0; t < frames_; ++t) {
    for (int j = 0; j < kDifferences; ++j)
      weights_[t * kDifferences + j] =
          static_cast<uint8_t>(std::min(weightOf(t, j), weightOf(t, j + 1)));
  }
  for (int stride = 1; stride <= kStrides; ++stride) {
    WeightedSums sums;
    for (size_t t = 0; t < frames_; t += static_cast<size_t>(stride)) {
      for (int j = 0; j < kDifferences; ++j) {
        sums.Add(j, weights_[t * kDifferences + j], features_[t * kDifferences + j], 0);
      }
    }
    variance_[stride - 1] = sums.Centred().varianceQ;
  }
}

ReferenceShape::ReferenceShape(const FrameView& reference, size_t queryFrames,
                               int64_t coarseMiddle4) {
  const auto middle4 = static_cast<double>(queryFrames / 2) * kPhases;
  const double after4 = static_cast<double>(queryFrames) * kPhases - middle4;
  // Quarter positions inside the recording: a position between frames needs
  // the frame after it too.
  const auto positions =
      static_cast<int64_t>(reference.Frames() == 0 ? 0 : (reference.Frames() - 1) * kPhases + 1);
  first4_ = std::max<int64_t>(
      0, coarseMiddle4 - std::llround(middle4 * (1.0 + kWindowSpeed)) - kWindowMargin4);
  last4_ = std::min<int64_t>(
      positions, coarseMiddle4 + std::llround(after4 * (1.0 + kWindowSpeed)) + kWindowMargin4);
  if (last4_ <= first4_) {
    last4_ = first4_;
    return;
  }
  features_.resize(static_cast<size_t>(last4_ - first4_) * kDifferences);
  // Each position sums the band differences of three frames at its phase:
  // those of every frame the window reads are computed once per phase
  // (frame g of phase q lies between rows g and g + 1), not three times.
  const size_t frames = reference.Frames();
  const size_t low = std::max<size_t>(static_cast<size_t>(first4_ / kPhases), 1) - 1;
  const size_t high = std::min(frames - 1, static_cast<size_t>((last4_ - 1) / kPhases) + 1);
  thread_local std::vector<int> differences[kPhases];
  for (int q = 0; q < kPhases; ++q) {
    differences[q].assign((high - low + 1) * kDifferences, 0);
    for (size_t g = low; g <= high; ++g) {
      if (q > 0 && g + 1 >= frames) break;
      int level[kDifferences + 1];
      for (int j = 0; j <= kDifferences; ++j) {
        const int band = kShapeFirstBand + j;
        level[j] = q == 0
                       ? reference.Band(g, band)
                       : InterpolatedLevel(reference.Band(g, band), reference.Band(g + 1, band), q);
      }
      int* out = &differences[q][(g - low) * kDifferences];
      for (int j = 0; j < kDifferences; ++j) out[j] = level[j] - level[j + 1];
    }
  }
  for (int64_t p = first4_; p < last4_; ++p) {
    const auto frame = static_cast<size_t>(p / kPhases);
    const int q = static_cast<int>(p % kPhases);
    // Edges as SmoothedShape clamps them; a position between frames
    // needs the frame after its last.
    const size_t before = frame == 0 ? 0 : frame - 1;
    const size_t after = frame + (q == 0 ? 1 : 2) < frames ? frame + 1 : frame;
    const int* a = &differences[q][(before - low) * kDifferences];
    const int* b = &differences[q][(frame - low) * kDifferences];
    const int* c = &differences[q][(after - low) * kDifferences];
    int16_t* out = &features_[static_cast<size_t>(p - first4_) * kDifferences];
    for (int j = 0; j < kDifferences; ++j) out[j] = static_cast<int16_t>(a[j] + b[j] + c[j]);
  }
  for (std::vector<int>& buffer : differences) BoundScratch(buffer);
}

std::optional<double> ShapeCorrelationAbove(const QueryShape& query,
                                            const ReferenceShape& reference,
                                            const Alignment& alignment, int stride, double beat) {
  WeightedSums sums;
  int64_t used = 0, sampled = 0;
  // A correlation is at most 1: only a beat of 0 or more can cut one short.
  const bool bounded = beat >= 0.0 && stride <= QueryShape::kStrides;
  const double total = bounded ? query.Variance(stride) : 0.0;
  // The bound falls under beat only once the frames summed hold 1 - beat^2
  // of the query's variance or more (when they did not agree at all):
  // looks before about that share of the frames cannot cut.
  const auto frames = static_cast<int64_t>((query.Frames() + static_cast<size_t>(stride) - 1) /
                                           static_cast<size_t>(stride));
  const auto firstLook =
      static_cast<int64_t>(static_cast<double>(frames) * (1.0 - beat * beat) * kFirstLookShare);
  const auto step =
      static_cast<int64_t>(std::llround(kPhases * (1.0 + alignment.speed) * (1 << kFixedShift)));
  for (size_t t = 0; t < query.Frames(); t += static_cast<size_t>(stride)) {
    ++sampled;
    if (bounded && sampled >= firstLook && sampled % kBoundEvery == 0 && total > 0.0) {
      // The frames summed give covariance c and variances a (query), b
      // (reference); what is left adds at most rest = total - a to the
      // query's variance (frames outside the recording only lower it) and a
      // covariance of at most sqrt(rest * its reference variance), so the
      // end correlation is at most sqrt((c^2 / b + rest) / (a + rest)).
      const WeightedSums::Moments m = sums.Centred();
      const double rest = std::max(0.0, total - m.varianceQ);
      const double explained =
          m.covariance > 0.0 && m.varianceR > 0.0 ? m.covariance * m.covariance / m.varianceR : 0.0;
      const double bound2 = (explained + rest) / std::max(total, m.varianceQ + rest);
      // The margin keeps rounding from cutting a correlation that ties.
      if (bound2 < 1.0 && std::sqrt(bound2) + 1e-9 < beat) return std::nullopt;
    }
    const int64_t position =
        alignment.start4 +
        ((static_cast<int64_t>(t) * step + (1 << (kFixedShift - 1))) >> kFixedShift);
    const int16_t* shape = reference.At(position);
    if (shape == nullptr) continue;
    const int16_t* q = query.At(t);
    const uint8_t* w = query.Weights(t);
    for (int j = 0; j < kDifferences; ++j) sums.Add(j, w[j], q[j], shape[j]);
    ++used;
  }
  double score = 0.0;
  if (used >= 2 && 2 * used >= sampled) {
    const WeightedSums::Moments m = sums.Centred();
    if (m.varianceQ > 0.0 && m.varianceR > 0.0)
      score = m.covariance / std::sqrt(m.varianceQ * m.varianceR);
  }
  if (score <= beat) return std::nullopt;
  return score;
}

double ShapeCorrelation(const QueryShape& query, const ReferenceShape& reference,
                        const Alignment& alignment, int stride) {
  return *ShapeCorrelationAbove(query, reference, alignment, stride, -2.0);
}

std::optional<ScoredAlignment> CoarseAlignment(const QueryShape& query,
                                               const ReferenceShape& reference,
                                               int64_t coarseMiddle4, double beat) {
  const double middle = static_cast<double>(query.Frames() / 2) * kPhases;
  std::optional<ScoredAlignment> best;
  // Nearest the voted place first: the true alignment is mostly there, and
  // its score then cuts the others short.
  const int speedSteps = static_cast<int>(std::lround(kMaxSpeed / kCoarseSpeedStep));
  for (int s = 0; s <= 2 * speedSteps; ++s) {
    const double speed = ((s + 1) / 2) * (s % 2 == 1 ? -1 : 1) * kCoarseSpeedStep;
    const int64_t centre = coarseMiddle4 - std::llround(middle * (1.0 + speed));
    for (int d = 0; d <= kSearchQuarterFrames; d += 2) {
      for (const int sign : {-1, 1}) {
        if (d == 0 && sign == 1) continue;
        const Alignment alignment{centre + sign * d, speed};
        if (const std::optional<double> score = ShapeCorrelationAbove(
                query, reference, alignment, kCoarseStride, best ? best->score : beat))
          best = ScoredAlignment{alignment, *score};
      }
    }
  }
  return best;
}

std::optional<ScoredAlignment> RefinedAlignment(const QueryShape& query,
                                                const ReferenceShape& reference,
                                                const Alignment& coarse, double beat) {
  // Keep the query's middle in place while the speed moves.
  const double middle = static_cast<double>(query.Frames() / 2) * kPhases;
  // The coarse alignment itself first, then outwards (see CoarseAlignment).
  std::optional<ScoredAlignment> best;
  for (int s = 0; s <= 4; ++s) {
    const int steps = ((s + 1) / 2) * (s % 2 == 1 ? -1 : 1);
    const double speed = coarse.speed + steps * kCoarseSpeedStep / 4;
    const int64_t shift = std::llround(middle * (speed - coarse.speed));
    for (int d = 0; d <= 2; ++d) {
      for (const int sign : {-1, 1}) {
        if (d == 0 && sign == 1) continue;
        const Alignment alignment{coarse.start4 - shift + sign * d, speed};
        if (const std::optional<double> score =
                ShapeCorrelationAbove(query, reference, alignment, 1, best ? best->score : beat))
          best = ScoredAlignment{alignment, *score};
      }
    }
  }
  return best;
}

}  // namespace klyra::server
