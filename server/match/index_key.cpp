#include "server/match/index_key.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace klyra::server {
namespace {

constexpr int kMaxKeyBits = kBitsPerStep * kMaxKeySteps;

// The level of band summed over kSmoothFrames frames from t.
int Smoothed(const FrameView& frames, size_t t, int band) {
  int sum = 0;
  for (int k = 0; k < kSmoothFrames; ++k) sum += frames.Band(t + static_cast<size_t>(k), band);
  return sum;
}

// The signed differences whose signs are the key bits, in bit order.
struct Differences {
  std::array<int, kMaxKeyBits> values{};
  int bits = 0;
};

Differences DifferencesOf(const FrameView& frames, size_t t, int steps) {
  Differences d;
  for (int step = 0; step < steps; ++step) {
    const size_t now = t + static_cast<size_t>(step) * kStepFrames;
    int change[kKeyBands];
    for (int b = 0; b < kKeyBands; ++b) {
      const int band = kKeyFirstBand + b;
      change[b] = Smoothed(frames, now + kStepFrames, band) - Smoothed(frames, now, band);
      d.values[d.bits++] = change[b];
    }
    for (int b = 0; b + 1 < kKeyBands; ++b) d.values[d.bits++] = change[b] - change[b + 1];
  }
  return d;
}

uint64_t KeyOf(const Differences& d) {
  uint64_t key = 0;
  for (int bit = 0; bit < d.bits; ++bit) {
    if (d.values[bit] > 0) key |= uint64_t{1} << bit;
  }
  return key;
}

}  // namespace

uint64_t IndexKey(const FrameView& frames, size_t t, int steps) {
  return KeyOf(DifferencesOf(frames, t, steps));
}

void IndexKeyProbes(const FrameView& frames, size_t t, int steps, int flipBits,
                    std::vector<uint64_t>& probes) {
  const Differences d = DifferencesOf(frames, t, steps);
  flipBits = std::min(flipBits, d.bits);
  std::array<int, kMaxKeyBits> order{};
  for (int bit = 0; bit < d.bits; ++bit) order[bit] = bit;
  // A difference of 0 sits on the boundary (either sign is as likely after
  // noise); 1 means "0 or above" is stored as "above", so weakness is |v|.
  std::partial_sort(order.begin(), order.begin() + flipBits, order.begin() + d.bits,
                    [&](int a, int b) { return std::abs(d.values[a]) < std::abs(d.values[b]); });
  const uint64_t exact = KeyOf(d);
  const uint32_t variants = 1u << flipBits;
  probes.clear();
  for (uint32_t combination = 0; combination < variants; ++combination) {
    uint64_t key = exact;
    for (int k = 0; k < flipBits; ++k) {
      if (combination & (1u << k)) key ^= uint64_t{1} << order[k];
    }
    probes.push_back(key);
  }
}

}  // namespace klyra::server
