#include "server/match/index_key.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace klyra::server {
namespace {

constexpr int kMaxKeyBits = kBitsPerStep * kMaxKeySteps;

}  // namespace

// The signed differences whose signs are the key bits, in bit order.
struct IndexKeys::Differences {
  std::array<int, kMaxKeyBits> values{};
  int bits = 0;

  uint64_t Key() const {
    uint64_t key = 0;
    for (int bit = 0; bit < bits; ++bit) {
      if (values[bit] > 0) key |= uint64_t{1} << bit;
    }
    return key;
  }
};

IndexKeys::IndexKeys(const FrameView& frames, int steps)
    : steps_(steps), count_(KeyCount(frames.Frames(), steps)) {
  // Running sums over kSmoothFrames frames of every key band.
  const size_t windows = frames.Frames() >= static_cast<size_t>(kSmoothFrames)
                             ? frames.Frames() - kSmoothFrames + 1
                             : 0;
  sums_.resize(windows * kKeyBands);
  for (int b = 0; b < kKeyBands; ++b) {
    const int band = kKeyFirstBand + b;
    int32_t sum = 0;
    for (size_t t = 0; t < frames.Frames(); ++t) {
      sum += frames.Band(t, band);
      if (t >= static_cast<size_t>(kSmoothFrames)) sum -= frames.Band(t - kSmoothFrames, band);
      if (t + 1 >= static_cast<size_t>(kSmoothFrames))
        sums_[(t + 1 - kSmoothFrames) * kKeyBands + static_cast<size_t>(b)] = sum;
    }
  }
}

IndexKeys::Differences IndexKeys::DifferencesAt(size_t t) const {
  Differences d;
  for (int step = 0; step < steps_; ++step) {
    const int32_t* now = &sums_[(t + static_cast<size_t>(step) * kStepFrames) * kKeyBands];
    const int32_t* next = now + kStepFrames * kKeyBands;
    int change[kKeyBands];
    for (int b = 0; b < kKeyBands; ++b) {
      change[b] = next[b] - now[b];
      d.values[d.bits++] = change[b];
    }
    for (int b = 0; b + 1 < kKeyBands; ++b) d.values[d.bits++] = change[b] - change[b + 1];
  }
  return d;
}

uint64_t IndexKeys::Key(size_t t) const { return DifferencesAt(t).Key(); }

void IndexKeys::Probes(size_t t, int flipBits, std::vector<uint64_t>& probes) const {
  const Differences d = DifferencesAt(t);
  flipBits = std::min(flipBits, d.bits);
  std::array<int, kMaxKeyBits> order{};
  for (int bit = 0; bit < d.bits; ++bit) order[bit] = bit;
  // A difference of 0 sits on the boundary (either sign is as likely after
  // noise); 1 means "0 or above" is stored as "above", so weakness is |v|.
  std::partial_sort(order.begin(), order.begin() + flipBits, order.begin() + d.bits,
                    [&](int a, int b) { return std::abs(d.values[a]) < std::abs(d.values[b]); });
  const uint64_t exact = d.Key();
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
