// 16-bit samples to the float scale of the fingerprint stages: each value
// times 2^-15 (3.0517578125e-05, single precision), full scale about +-1.0.
// In: count samples, or frames of interleaved channels; out: one float per
// sample (or per frame) in the caller's array.
#pragma once

#include <cstddef>
#include <cstdint>

namespace klyra {

constexpr float kSampleScale = 3.0517578125e-05f;

void ScaleSamples(const int16_t* samples, size_t count, float* out);

// The first channel of frames of interleaved samples (channels 1 or more).
void ScaleFirstChannel(const int16_t* samples, size_t frames, uint32_t channels, float* out);

}  // namespace klyra
