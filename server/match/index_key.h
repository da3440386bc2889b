// Index keys of fingerprint rows. In: a FrameView and a start frame; out: the
// key of the frames from t on (kBitsPerStep bits per step, so three steps
// make 33 bits), for a query the key's variants with its least reliable
// bits flipped, and for a recording the anchors the index keeps. Only bands
// 1 to 6 (250-2000 Hz) count: the top bands drown first in noise and are
// missing on the telephone. Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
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
// apart: 240 ms sums change little with the frame phase, so a query shifted
// by a quarter frame meets the keys of the phases the index holds (10 tracks,
// clean excerpts at random phases: 22% of the query frames meet their key
// with single frames, 84% with these sums; pink noise 0 dB 0.4% and 6%).
constexpr int kStepFrames = 8;
constexpr int kSmoothFrames = 8;

// Keys of `frames` rows: one per start frame whose key's frames all exist.
inline size_t KeyCount(size_t frames, int steps) {
  const size_t span = static_cast<size_t>(steps * kStepFrames + kSmoothFrames - 1);
  return frames > span ? frames - span : 0;
}

// The keys of one array of rows, its window sums computed once. The rows
// must outlive nothing: the sums are copied. 1 <= steps <= kMaxKeySteps.
class IndexKeys {
 public:
  IndexKeys(const FrameView& frames, int steps);

  size_t Count() const { return count_; }
  // The key of the frames from t on (t < Count()).
  uint64_t Key(size_t t) const;
  // The key at t and its variants with every combination of the flipBits
  // least reliable bits flipped (2^flipBits values, the exact key first). A
  // bit is as reliable as the magnitude of the difference whose sign it is.
  void Probes(size_t t, int flipBits, std::vector<uint64_t>& probes) const;

 private:
  struct Differences;
  Differences DifferencesAt(size_t t) const;

  int steps_;
  size_t count_;
  std::vector<int32_t> sums_;  // kKeyBands per window start
};

// Which keys of a row array the index keeps.
struct KeyRecipe {
  int steps = 2;
  // Anchors: of every `window` consecutive keys, the one of the smallest
  // hash (a minimizer). Every window keeps one, and which one depends on the
  // window's keys alone, never on where an excerpt starts; about
  // 2 / (window + 1) of the keys are kept. 1 keeps every key.
  int window = 1;
};

// The anchors of keys (positions into keys, ascending): every window of
// `window` consecutive keys contributes the position of its smallest hash,
// the first of equals; fewer keys than a window give the smallest of them.
std::vector<uint32_t> Anchors(const std::vector<uint64_t>& keys, int window);

// The (key, frame) pairs the index keeps for rows (any stride holding the
// key bands), in frame order: the anchors of their keys.
std::vector<std::pair<uint64_t, uint32_t>> IndexedKeys(const FrameView& rows,
                                                       const KeyRecipe& recipe);

}  // namespace klyra::server
