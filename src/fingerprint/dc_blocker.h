// DC removal of one frame: the first-order high-pass g*(1 - 1/z)/(1 - a/z)
// with a = 1 - 2^-6 and g = (1 + a)/2, state 0 at the start of every frame.
// In: float samples (full scale about +-1.0); out: filtered floats, the
// arithmetic in double precision and sample and state stored as floats.
#pragma once

#include <cstdint>

namespace klyra {

class DcBlocker {
 public:
  // Frames filtered side by side by FilterFrames.
  static constexpr int kLanes = 16;

  // One frame; in and out may be the same array.
  static void Filter(const float* in, float* out, int32_t count);
  // 1 to kLanes frames of count samples each, in[f] to out[f] (distinct
  // arrays); bit for bit what Filter gives for each frame. The recursion is
  // latency-bound, so independent frames are interleaved to keep the
  // arithmetic units busy.
  static void FilterFrames(const float* const* in, float* const* out, int frames, int32_t count);
};

}  // namespace klyra
