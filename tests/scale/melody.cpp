#include "melody.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace klyra::test {

std::vector<int16_t> Melody(uint32_t seed, double seconds, uint32_t rate) {
  const double pi = std::acos(-1.0);
  std::mt19937 random(seed * 2654435761u + 17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto count = static_cast<size_t>(seconds * rate);
  std::vector<double> mix(count, 0.0);
  for (double start = 0.0; start < seconds;) {
    const double length = 0.12 + 0.28 * unit(random);
    // Semitones 9 to 36 above 110 Hz: 185 to 880 Hz, harmonics up to 4 kHz.
    const double fundamental = 110.0 * std::pow(2.0, (9 + static_cast<int>(random() % 28)) / 12.0);
    const double level = 0.3 + 0.7 * unit(random);
    const auto first = static_cast<size_t>(start * rate);
    // Each note rings on for half its length over the next one.
    const auto last = std::min(count, first + static_cast<size_t>(1.5 * length * rate));
    for (int harmonic = 1; harmonic <= 5; ++harmonic) {
      const double frequency = fundamental * harmonic;
      if (frequency >= rate / 2.0) break;
      const double amplitude = level * (0.2 + unit(random)) / harmonic;
      for (size_t i = first; i < last; ++i) {
        const double t = static_cast<double>(i - first) / rate;
        const double envelope = std::min(1.0, t / 0.005) * std::exp(-t / (0.5 * length));
        mix[i] += amplitude * envelope * std::sin(2 * pi * frequency * t);
      }
    }
    start += length;
  }
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    const double noise = (unit(random) - 0.5) * 0.01;
    samples[i] =
        static_cast<int16_t>(std::lround(std::clamp(mix[i] * 0.25 + noise, -1.0, 1.0) * 12000.0));
  }
  return samples;
}

std::string MelodyTitle(uint32_t seed) { return "song-" + std::to_string(seed); }

}  // namespace klyra::test
