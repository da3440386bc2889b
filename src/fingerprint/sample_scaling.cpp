#include "fingerprint/sample_scaling.h"

namespace klyra {

void ScaleSamples(const int16_t* samples, size_t count, float* out) {
  for (size_t i = 0; i < count; ++i) out[i] = samples[i] * kSampleScale;
}

}  // namespace klyra
