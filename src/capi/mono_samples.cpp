/*
 * Keeps the first sample of every two-channel frame, so that samples 10 20 30 40 in two frames
 * become 10 30.
 */
#include "capi/mono_samples.h"

#include <cstddef>

namespace klyra::capi {

MonoSamples::MonoSamples(const int16_t* samples, int32_t frames, int32_t channels)
    : data_(samples) {
  if (channels == 1 || samples == nullptr || frames <= 0) return;
  left_.resize(static_cast<size_t>(frames));
  for (size_t i = 0; i < left_.size(); ++i) left_[i] = samples[i * 2];
  data_ = left_.data();
}

}  // namespace klyra::capi
