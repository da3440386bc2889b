// Verification of a candidate alignment on spectral shape. In: the query rows
// and a reference recording stored at kPhases frame phases; out: the Pearson
// correlation of the neighbouring-band differences (bands 250-2828 Hz), each
// difference's mean over the window removed, so that gain, a fixed
// equaliser and the loudness envelope do not count: only shape does.
#pragma once

#include <array>
#include <cstdint>

#include "server/fingerprint_frames.h"

namespace klyra::server {

// Frame phases per reference recording: phase p starts p / kPhases of a frame
// after phase 0, so positions are counted in quarter frames.
constexpr int kPhases = 4;

using PhasedFrames = std::array<FrameView, kPhases>;

// Query frame t lies at reference quarter-frame round(start4 + t * 4 * (1 + speed)):
// a query played faster than the recording by 1% has speed 0.01.
struct Alignment {
  int64_t start4 = 0;
  double speed = 0.0;
};

// The correlation (-1 to 1) over every stride-th query frame that falls
// inside the reference; 0 when fewer than half of those frames do.
double ShapeCorrelation(const FrameView& query, const PhasedFrames& reference,
                        const Alignment& alignment, int stride);

struct ScoredAlignment {
  Alignment alignment;
  double score = 0.0;
};

// The best alignment near a coarse one: the start within +-kSearchQuarterFrames
// of coarseStart4 and the speed within +-kMaxSpeed, searched coarse (every
// third frame) then refined on every frame. coarseStart4 places the query's
// middle frame, which offset voting finds even when the speed is off.
ScoredAlignment BestAlignment(const FrameView& query, const PhasedFrames& reference,
                              int64_t coarseMiddle4);

}  // namespace klyra::server
