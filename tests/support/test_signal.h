// Deterministic test audio: a few tones, a slow amplitude swell and pseudo-
// random noise, as 16-bit samples (full scale about half) or their float
// form (times 2^-15). In: rate, sample count and a seed; out: the samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace klyra::test {

std::vector<int16_t> TestSamples(uint32_t sampleRate, size_t count, uint32_t seed = 1);
std::vector<float> TestSignal(uint32_t sampleRate, size_t count, uint32_t seed = 1);

}  // namespace klyra::test
