// Fingerprints of one recording at kPhases frame phases, computed in one pass
// over its audio with the SDK's own FingerprintExtractor. In: mono float
// samples (full scale +-1.0) in blocks of any size at one rate; out: one row
// array per phase, phase p starting round(p L / kPhases) samples in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fingerprint/fingerprint_extractor.h"
#include "server/match/shape_score.h"

namespace klyra::server {

class PhasedFingerprinter {
 public:
  // rate must satisfy FingerprintExtractor::SupportsRate.
  explicit PhasedFingerprinter(uint32_t rate);

  void Add(const float* samples, size_t count);
  // The rows so far, phase 0 first.
  std::vector<std::vector<uint8_t>> Phases();

 private:
  struct Phase {
    std::unique_ptr<FingerprintExtractor> extractor;
    size_t skip;  // samples still to drop before this phase's first frame
  };
  std::vector<Phase> phases_;
};

}  // namespace klyra::server
