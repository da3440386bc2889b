#include "server/match/index_key.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "server/match/posting_coding.h"

namespace klyra::server {
namespace {

constexpr int kMaxKeyBits = kBitsPerStep * kMaxKeySteps;

// The anchor order: a mix unrelated to the one that picks a key's directory
// slot, so that anchors do not crowd the low slots.
uint64_t AnchorHash(uint64_t key) { return MixKey(key ^ 0x9e3779b97f4a7c15ULL); }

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

// DifferencesAt's signs in the same bit order, without the differences
// kept: a node building its segments computes a key for every frame, and
// filling the array of differences cost most of its build.
uint64_t IndexKeys::Key(size_t t) const {
  uint64_t key = 0;
  int bit = 0;
  for (int step = 0; step < steps_; ++step) {
    const int32_t* now = &sums_[(t + static_cast<size_t>(step) * kStepFrames) * kKeyBands];
    const int32_t* next = now + kStepFrames * kKeyBands;
    int32_t change[kKeyBands];
    for (int b = 0; b < kKeyBands; ++b) {
      change[b] = next[b] - now[b];
      key |= static_cast<uint64_t>(change[b] > 0) << bit++;
    }
    for (int b = 0; b + 1 < kKeyBands; ++b)
      key |= static_cast<uint64_t>(change[b] - change[b + 1] > 0) << bit++;
  }
  return key;
}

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

std::vector<uint32_t> Anchors(const std::vector<uint64_t>& keys, int window) {
  std::vector<uint32_t> anchors;
  if (keys.empty()) return anchors;
  const size_t w = std::clamp<size_t>(static_cast<size_t>(std::max(window, 1)), 1, keys.size());
  std::vector<uint64_t> hashes(keys.size());
  for (size_t t = 0; t < keys.size(); ++t) hashes[t] = AnchorHash(keys[t]);
  // The smallest of each window, found again only when the last one slides
  // out: about two scans of the window per anchor.
  size_t best = 0;
  for (size_t t = 1; t < w; ++t) best = hashes[t] < hashes[best] ? t : best;
  anchors.push_back(static_cast<uint32_t>(best));
  for (size_t end = w; end < keys.size(); ++end) {
    const size_t first = end + 1 - w;
    if (best < first) {
      best = first;
      for (size_t t = first + 1; t <= end; ++t) best = hashes[t] < hashes[best] ? t : best;
    } else if (hashes[end] < hashes[best]) {
      best = end;
    }
    if (anchors.back() != best) anchors.push_back(static_cast<uint32_t>(best));
  }
  return anchors;
}

std::vector<std::pair<uint64_t, uint32_t>> IndexedKeys(const FrameView& rows,
                                                       const KeyRecipe& recipe) {
  const IndexKeys keyed(rows, recipe.steps);
  std::vector<uint64_t> keys(keyed.Count());
  for (size_t t = 0; t < keys.size(); ++t) keys[t] = keyed.Key(t);
  std::vector<std::pair<uint64_t, uint32_t>> indexed;
  if (recipe.window <= 1) {
    indexed.reserve(keys.size());
    for (size_t t = 0; t < keys.size(); ++t)
      indexed.emplace_back(keys[t], static_cast<uint32_t>(t));
    return indexed;
  }
  for (const uint32_t t : Anchors(keys, recipe.window)) indexed.emplace_back(keys[t], t);
  return indexed;
}

}  // namespace klyra::server
