// The fingerprint of a block of 16-bit mono samples, as identification and
// verification send it. In: samples, count and rate from the host; out: the
// bytes, owned by the object. Audio the extractor cannot serve is refused.
#pragma once

#include <cstdint>

#include "fingerprint/fingerprint_extractor.h"
#include "protocol/request_documents.h"

namespace klyra {

// Raises UsageError for a negative count, a null address with samples to
// read, or a sample rate the extractor cannot serve.
void RequireUsableAudio(const int16_t* samples, int32_t count, int32_t sampleRate);

// Converts count 16-bit samples to floats (times 2^-15) into a temporary
// array and feeds them to the extractor in one call.
void AddConvertedSamples(FingerprintExtractor& extractor, const int16_t* samples, int32_t count);

class AudioFingerprint {
 public:
  // Fingerprints all count samples in one pass; the audio must be usable.
  AudioFingerprint(const int16_t* samples, int32_t count, int32_t sampleRate);
  FingerprintBytes Bytes();

 private:
  FingerprintExtractor extractor_;
};

}  // namespace klyra
