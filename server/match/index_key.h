// Index keys of fingerprint rows. In: a FrameView and a start frame; out: the
// key of the frames from t on (kBitsPerStep bits per step, so three steps
// make 33 bits) and, for a query, the key's variants with its least
// reliable bits flipped. Only bands 1 to 6 (250-2000 Hz) count: the top
// bands drown first in noise and are missing on the telephone. Pure
// functions, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/match/fingerprint_frames.h"

namespace klyra::server {

constexpr int kKeyFirstBand = 1;
constexpr int kKeyBands = 6;
// Bits of one frame step t -> t + 1: the sign of each band's energy change
// (kKeyBands bits) and of the change of each neighbouring-band difference
// (kKeyBands - 1 bits). Both are gain-invariant.
constexpr int kBitsPerStep = 2 * kKeyBands - 1;
constexpr int kMaxKeySteps = 5;
// A key reads band levels summed over kSmoothFrames frames, kStepFrames
// apart: 60 ms sums change less with the frame phase than single frames, so
// a query shifted by a quarter frame still meets the keys of the one phase
// the index holds (10 tracks, clean excerpts at random phases: 31/40 found
// with single frames and steps, 33/40 so).
constexpr int kStepFrames = 8;
constexpr int kSmoothFrames = 8;

// The key of the frames from t on (t < KeyCount(frames.Frames(), steps);
// 1 <= steps <= kMaxKeySteps).
uint64_t IndexKey(const FrameView& frames, size_t t, int steps);

// The key at t and its variants with every combination of the flipBits
// least reliable bits flipped (2^flipBits values, the exact key first). A
// bit is as reliable as the magnitude of the difference whose sign it is.
void IndexKeyProbes(const FrameView& frames, size_t t, int steps, int flipBits,
                    std::vector<uint64_t>& probes);

// Keys of `frames` rows: one per start frame whose key's frames all exist.
inline size_t KeyCount(size_t frames, int steps) {
  const size_t span = static_cast<size_t>(steps * kStepFrames + kSmoothFrames - 1);
  return frames > span ? frames - span : 0;
}

}  // namespace klyra::server
