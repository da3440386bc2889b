/*
 * Converts 16-bit samples to floats, keeping the first channel of interleaved input; mono takes
 * the plain loop, stereo a vector loop with a scalar tail.
 */
#include "fingerprint/sample_scaling.h"

#include <cstring>

#include "fingerprint/simd.h"

namespace klyra {

void ScaleSamples(const int16_t* samples, size_t count, float* out) {
  for (size_t i = 0; i < count; ++i) out[i] = samples[i] * kSampleScale;
}

void ScaleFirstChannel(const int16_t* samples, size_t frames, uint32_t channels, float* out) {
  if (channels == 1) {
    ScaleSamples(samples, frames, out);
    return;
  }
  size_t f = 0;
  if (channels == 2) {
    // Stereo, the common case: four frames per step.
    typedef int16_t I8 __attribute__((vector_size(16)));
    typedef int32_t I4 __attribute__((vector_size(16)));
    for (; f + 4 <= frames; f += 4) {
      I8 pairs;
      std::memcpy(&pairs, samples + 2 * f, sizeof(pairs));
      // Even lanes of L0 R0 .. L3 R3 are the left channel, widened to 32 bits for the float
      // conversion.
      const I4 left =
          __builtin_convertvector(__builtin_shufflevector(pairs, pairs, 0, 2, 4, 6), I4);
      simd::Store(out + f, __builtin_convertvector(left, simd::F4) * kSampleScale);
    }
  }
  // The last 0 to 3 stereo frames, or all frames when channels is above 2.
  for (; f < frames; ++f) out[f] = samples[f * channels] * kSampleScale;
}

}  // namespace klyra
