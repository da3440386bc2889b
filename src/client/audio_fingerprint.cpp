/*
 * Turns 16-bit samples into a fingerprint by scaling them to floats and feeding them to an
 * extractor. RequireUsableAudio must pass first, because the later steps cast the count and rate
 * to unsigned types without checking them.
 */
#include "client/audio_fingerprint.h"

#include <vector>

#include "base/exceptions.h"
#include "fingerprint/sample_scaling.h"

namespace klyra {

void RequireUsableAudio(const int16_t* samples, int32_t count, int32_t sampleRate) {
  using qelvo_klyra::UsageError;
  if (count < 0) throw UsageError("negative sample count");
  if (samples == nullptr && count > 0) throw UsageError("no samples given");
  // Zero and below are caught before the cast, which would turn -1 into 4294967295.
  if (sampleRate <= 0 || !FingerprintExtractor::SupportsRate(static_cast<uint32_t>(sampleRate))) {
    throw UsageError("unsupported sample rate");
  }
}

void AddConvertedSamples(FingerprintExtractor& extractor, const int16_t* samples, int32_t count) {
  std::vector<float> converted(static_cast<size_t>(count));
  ScaleSamples(samples, converted.size(), converted.data());
  extractor.AddSamples(converted.data(), count);
}

AudioFingerprint::AudioFingerprint(const int16_t* samples, int32_t count, int32_t sampleRate)
    : extractor_(static_cast<uint32_t>(sampleRate)) {
  AddConvertedSamples(extractor_, samples, count);
}

FingerprintBytes AudioFingerprint::Bytes() {
  FingerprintBytes bytes{nullptr, 0};
  // GetFingerprint fills in the size. The bytes belong to the extractor, so they must not be used
  // after this object is gone.
  bytes.bytes = extractor_.GetFingerprint(bytes.size);
  return bytes;
}

}  // namespace klyra
