/*
 * Synthesizes repeatable samples from sines and a linear congruential noise generator; TestSignal
 * only rescales what TestSamples returns.
 */
#include "test_signal.h"

#include <cmath>

namespace klyra::test {

std::vector<int16_t> TestSamples(uint32_t sampleRate, size_t count, uint32_t seed) {
  const double pi = std::acos(-1.0);
  const double tones[] = {110.0, 440.0, 1250.0, 3100.0, 6000.0};
  std::vector<int16_t> out(count);
  uint32_t noise = seed * 2654435761u + 1;
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / sampleRate;
    double v = 0.0;
    for (size_t k = 0; k < sizeof(tones) / sizeof(tones[0]); ++k) {
      // Tones at or above half the rate would alias, so 8000 Hz leaves out 6000.
      if (tones[k] < sampleRate / 2.0) v += std::sin(2 * pi * tones[k] * t + k + seed) / (k + 1);
    }
    noise = noise * 1664525u + 1013904223u;
    v = v * (0.5 + 0.5 * std::sin(2 * pi * 0.7 * t)) + (double(noise >> 8) / (1 << 24) - 0.5) * 0.2;
    // Tones reach at most 2.283 and noise 0.1, so the peak stays near 16683 and fits int16_t.
    out[i] = static_cast<int16_t>(std::lround(v * 7000.0));
  }
  return out;
}

std::vector<float> TestSignal(uint32_t sampleRate, size_t count, uint32_t seed) {
  const auto samples = TestSamples(sampleRate, count, seed);
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = samples[i] * 3.0517578125e-05f;
  return out;
}

}  // namespace klyra::test
