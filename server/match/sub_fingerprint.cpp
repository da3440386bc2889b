/*
 * Turns three consecutive rows of band values into a 22-bit hash of signs. The plain hash and the
 * probes share one path, Differences and then HashOf, so a bit position means the same in both;
 * the probes also use the magnitudes, to choose which bits to flip.
 */
#include "server/match/sub_fingerprint.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace klyra::server {
namespace {

// The signed differences whose signs are the hash bits, in bit order.
using StepDifferences = std::array<int, kHashBits>;

// Step 0 fills bits 0 to 10 and step 1 bits 11 to 21, so frame t + 2 is read and must exist.
StepDifferences Differences(const FrameView& frames, size_t t) {
  StepDifferences values{};
  int bit = 0;
  for (int step = 0; step < kStepsPerHash; ++step) {
    const size_t now = t + static_cast<size_t>(step);
    int change[kHashBands];
    for (int b = 0; b < kHashBands; ++b) {
      const int band = kHashFirstBand + b;
      change[b] = frames.Band(now + 1, band) - frames.Band(now, band);
      values[bit++] = change[b];
    }
    for (int b = 0; b + 1 < kHashBands; ++b) values[bit++] = change[b] - change[b + 1];
  }
  return values;
}

uint32_t HashOf(const StepDifferences& values) {
  uint32_t hash = 0;
  for (int bit = 0; bit < kHashBits; ++bit) {
    if (values[bit] > 0) hash |= 1u << bit;
  }
  return hash;
}

}  // namespace

uint32_t SubFingerprintHash(const FrameView& frames, size_t t) {
  return HashOf(Differences(frames, t));
}

std::vector<uint32_t> SubFingerprintHashes(const FrameView& frames) {
  std::vector<uint32_t> hashes;
  // Without this return the unsigned subtraction below would wrap for fewer than 3 frames; 5
  // frames give 3 hashes.
  if (frames.Frames() < static_cast<size_t>(kHashSpan)) return hashes;
  hashes.reserve(frames.Frames() - kHashSpan + 1);
  for (size_t t = 0; t + kHashSpan <= frames.Frames(); ++t) {
    hashes.push_back(SubFingerprintHash(frames, t));
  }
  return hashes;
}

void SubFingerprintProbes(const FrameView& frames, size_t t, int flipBits,
                          std::vector<uint32_t>& probes) {
  const StepDifferences values = Differences(frames, t);
  // Only the first flipBits places end up sorted, weakest first, so flipBits must lie in 0 to
  // kHashBits.
  std::array<int, kHashBits> order{};
  for (int bit = 0; bit < kHashBits; ++bit) order[bit] = bit;
  // A difference of 0 sits on the boundary (either sign is as likely after
  // noise); 1 means "0 or above" is stored as "above", so weakness is |v|.
  std::partial_sort(order.begin(), order.begin() + flipBits, order.end(),
                    [&](int a, int b) { return std::abs(values[a]) < std::abs(values[b]); });
  const uint32_t exact = HashOf(values);
  const uint32_t variants = 1u << flipBits;
  probes.clear();
  // Bit k of combination flips hash bit order[k]: with order starting 4, 9, combination 3 flips
  // bits 4 and 9, and combination 0 none.
  for (uint32_t combination = 0; combination < variants; ++combination) {
    uint32_t hash = exact;
    for (int k = 0; k < flipBits; ++k) {
      if (combination & (1u << k)) hash ^= 1u << order[k];
    }
    probes.push_back(hash);
  }
}

}  // namespace klyra::server
