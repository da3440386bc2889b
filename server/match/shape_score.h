// Verification of a candidate alignment on spectral shape. In: the query rows
// and a reference recording's rows at one frame phase (the positions between
// its frames interpolated, see phase_interpolation.h); out: the
// Pearson correlation of the neighbouring-band differences (bands 250-2828
// Hz), summed over three frames against frame-to-frame noise, each
// difference's mean over the window removed: gain, a fixed equaliser and
// the loudness envelope do not count, only the shape does.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "server/match/fingerprint_frames.h"

namespace klyra::server {

// Query frame t lies at reference quarter-frame start4 + t * 4 * (1 + speed):
// a query played faster than the recording by 1% has speed 0.01.
struct Alignment {
  int64_t start4 = 0;
  double speed = 0.0;
};

// The query's smoothed shape features, computed once per query.
class QueryShape {
 public:
  static constexpr int kDifferences = 6;
  explicit QueryShape(const FrameView& query);
  size_t Frames() const { return frames_; }
  const int16_t* At(size_t t) const { return &features_[t * kDifferences]; }
  // How far each difference's two bands stand above the query's own noise
  // floor in frame t: 1 (at the floor) to kFullWeight.
  const uint8_t* Weights(size_t t) const { return &weights_[t * kDifferences]; }
  static constexpr int kFullWeight = 8;
  // The weighted variance, each difference's mean removed, of every
  // stride-th frame (stride 1 to kStrides): what a correlation over all of
  // them divides by, and what bounds the part not yet summed.
  static constexpr int kStrides = 3;
  double Variance(int stride) const { return variance_[stride - 1]; }

 private:
  size_t frames_;
  std::vector<int16_t> features_;
  std::vector<uint8_t> weights_;
  double variance_[kStrides] = {};
};

// A reference recording's smoothed shape features at every quarter-frame
// position that the alignment searches around one voted place can read,
// computed once per candidate: the positions between frames are
// interpolated, which would otherwise be done anew for every alignment
// tried. Holds copies; the rows need not outlive it.
class ReferenceShape {
 public:
  ReferenceShape(const FrameView& reference, size_t queryFrames, int64_t coarseMiddle4);
  // The features at quarter-frame position4, or nullptr where the recording
  // has no frame there.
  const int16_t* At(int64_t position4) const {
    if (position4 < first4_ || position4 >= last4_) return nullptr;
    return &features_[static_cast<size_t>(position4 - first4_) * QueryShape::kDifferences];
  }

 private:
  int64_t first4_ = 0;
  int64_t last4_ = 0;
  std::vector<int16_t> features_;
};

// The correlation (-1 to 1) over every stride-th query frame whose
// reference frame lies inside the recording; 0 when fewer than half do.
// With beat, a correlation that cannot exceed it is abandoned as soon as
// its bound shows so, and nothing is returned: the frames summed so far fix
// their own part, and the rest can at most agree perfectly (Cauchy-Schwarz
// on what is left of the query's variance).
double ShapeCorrelation(const QueryShape& query, const ReferenceShape& reference,
                        const Alignment& alignment, int stride);
std::optional<double> ShapeCorrelationAbove(const QueryShape& query,
                                            const ReferenceShape& reference,
                                            const Alignment& alignment, int stride, double beat);

struct ScoredAlignment {
  Alignment alignment;
  double score = 0.0;
};

// The best alignment near a voted one, searched coarse on every third frame:
// the start within two frames of the place that coarseMiddle4 gives for the
// query's middle frame (offset voting finds the middle even when the speed
// is off), the speed within 2%. Nothing when no alignment scores above
// beat (the alignments nearest the voted place are tried first, so that
// the best so far soon cuts the others short).
std::optional<ScoredAlignment> CoarseAlignment(const QueryShape& query,
                                               const ReferenceShape& reference,
                                               int64_t coarseMiddle4, double beat = -2.0);

// The coarse alignment refined on every frame: speed in quarter steps, start
// by one quarter frame. Nothing when no alignment scores above beat.
std::optional<ScoredAlignment> RefinedAlignment(const QueryShape& query,
                                                const ReferenceShape& reference,
                                                const Alignment& coarse, double beat = -2.0);

}  // namespace klyra::server
