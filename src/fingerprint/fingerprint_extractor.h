// The fingerprint of a stream of float samples (full scale +-1.0) at one
// rate: consecutive, non-overlapping frames of L = round(0.03 R) samples,
// each turned into one row of ten bytes (band powers on a log scale, lowest
// band first). In: samples in any number of AddSamples calls; out: the rows
// of all complete frames in time order, owned by the extractor.
#pragma once

#include <cstdint>
#include <memory>

#include "fingerprint/fingerprint_format.h"
#include "fingerprint/growable_array.h"

namespace klyra {

class FingerprintExtractor {
 public:
  // Rates served: above 4000 Hz (the band edges reach 4000 Hz) and at most
  // 768 kHz (keeps the frame and FFT workspace bounded).
  static constexpr uint32_t kMinRateExclusive = 4000;
  static constexpr uint32_t kMaxRate = 768000;
  static constexpr int32_t kBytesPerRow = kBandCount;

  // For a rate that SupportsRate refuses, the extractor makes no frames: it
  // accepts and drops samples and its fingerprint stays empty.
  explicit FingerprintExtractor(uint32_t sampleRate);
  ~FingerprintExtractor();

  // Copies count samples; returns false and does nothing for a null address
  // or a negative count.
  bool AddSamples(const float* samples, int32_t count);
  // The fingerprint bytes and their number; valid until the next AddSamples
  // or the extractor's destruction.
  const uint8_t* GetFingerprint(int32_t& size);

  static bool SupportsRate(uint32_t sampleRate);
  // Integer part of R * 0.03 + 0.5, with 0.03 at single precision.
  static int32_t FrameLength(uint32_t sampleRate);
  int32_t FrameLengthInSamples() const { return frameLength_; }

 private:
  class Stages;

  // frames: at most one group (DcBlocker::kLanes) of consecutive frames.
  void ProcessFrames(const float* samples, int frames);

  int32_t frameLength_;
  std::unique_ptr<Stages> stages_;  // null for rates not served
  FloatBuffer pending_;
  ByteBuffer fingerprint_;
};

}  // namespace klyra
