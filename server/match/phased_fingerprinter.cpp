/*
 * Feeds the same samples to kPhases separate extractors, each dropping its own lead-in first, so
 * their frame grids lie a fraction of a frame apart; the skip left over carries across Add calls,
 * so a lead-in may span blocks.
 */
#include "server/match/phased_fingerprinter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace klyra::server {

PhasedFingerprinter::PhasedFingerprinter(uint32_t rate) {
  const int32_t frameLength = FingerprintExtractor::FrameLength(rate);
  for (int p = 0; p < kPhases; ++p) {
    phases_.push_back(
        Phase{std::make_unique<FingerprintExtractor>(rate),
              static_cast<size_t>(std::lround(static_cast<double>(p) * frameLength / kPhases))});
  }
}

void PhasedFingerprinter::Add(const float* samples, size_t count) {
  constexpr auto kMaxCall = static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2);
  for (Phase& phase : phases_) {
    // With skip 700 and blocks of 512, the first call drops 512 and feeds nothing, the second
    // drops 188 and feeds 324.
    const size_t dropped = std::min(phase.skip, count);
    phase.skip -= dropped;
    for (size_t done = dropped; done < count;) {
      // AddSamples takes a 32-bit count, so longer input is split to keep the cast in range.
      const size_t block = std::min(kMaxCall, count - done);
      phase.extractor->AddSamples(samples + done, static_cast<int32_t>(block));
      done += block;
    }
  }
}

std::vector<std::vector<uint8_t>> PhasedFingerprinter::Phases() {
  std::vector<std::vector<uint8_t>> rows;
  for (Phase& phase : phases_) {
    int32_t size = 0;
    const uint8_t* bytes = phase.extractor->GetFingerprint(size);
    // A size of zero or less still adds an empty array, so index p stays phase p.
    rows.emplace_back(bytes, bytes + std::max(size, 0));
  }
  return rows;
}

}  // namespace klyra::server
