/*
 * Builds repeatable test audio from seeded random generators and turns it into fingerprints. A
 * song is synthesized sample by sample, optionally gets a steady middle third, and can then be cut
 * and made noisy to stand for a query. The last step scales samples to floats and runs them
 * through the extractor.
 */
#include "synthesized_music.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "fingerprint/fingerprint_extractor.h"

namespace klyra::test {

// The same seed and rate repeat the same samples, but one seed at two rates gives different
// melodies: the noise draws per note depend on the rate and share the generator with pitch and
// length.
std::vector<int16_t> SynthMusic(uint32_t rate, double seconds, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pitch(55, 84);
  std::uniform_real_distribution<double> length(0.12, 0.45);
  std::normal_distribution<double> noise(0.0, 1.0);
  const size_t total = static_cast<size_t>(seconds * rate);
  std::vector<int16_t> samples(total);
  double noteFrequency = 440.0, bassFrequency = 110.0, phase = 0.0, bassPhase = 0.0;
  size_t noteStart = 0, noteEnd = 0;
  for (size_t i = 0; i < total; ++i) {
    if (i >= noteEnd) {
      noteStart = i;
      noteEnd = i + static_cast<size_t>(length(random) * rate);
      // Equal-tempered pitch numbers with 69 at 440 Hz: 55 gives about 196 Hz and 84 about 1047
      // Hz.
      noteFrequency = 440.0 * std::pow(2.0, (pitch(random) - 69) / 12.0);
      if (random() % 3 == 0) bassFrequency = noteFrequency / 4.0;
    }
    const double t = static_cast<double>(i - noteStart) / rate;
    const double envelope = std::exp(-3.0 * t);
    // Phases add up across notes instead of restarting, so a change of pitch bends the wave
    // without a jump.
    phase += 2.0 * M_PI * noteFrequency / rate;
    bassPhase += 2.0 * M_PI * bassFrequency / rate;
    double value = envelope * (0.5 * std::sin(phase) + 0.25 * std::sin(2 * phase) +
                               0.12 * std::sin(3 * phase)) +
                   0.3 * std::sin(bassPhase);
    if (t < 0.02) value += 0.3 * noise(random) * (1.0 - t / 0.02);  // a hit at every note
    samples[i] = static_cast<int16_t>(std::lround(std::clamp(value * 12000.0, -32768.0, 32767.0)));
  }
  return samples;
}

std::vector<int16_t> SynthMusicWithASteadyPassage(uint32_t rate, double seconds, uint32_t seed) {
  std::vector<int16_t> song = SynthMusic(rate, seconds, seed);
  const size_t first = song.size() / 3, last = 2 * song.size() / 3;
  // Multiplied before dividing to keep the integer exact: at 16000 Hz this is 3840 samples, 8
  // frames of 480.
  const size_t held = 8 * static_cast<size_t>(rate) * 3 / 100;  // 8 frames
  for (size_t i = first; i < last; ++i) {
    const double t = static_cast<double>(i) / rate;
    // Chords are counted from the start of the song, not of the passage, so the first one may be
    // cut short.
    const bool second = (i / held) % 2 == 1;
    // Whole periods in 30 ms: 10 and 15 for the first chord, 12 and 18 for the second.
    const double low = second ? 400.0 : 1000.0 / 3, high = second ? 600.0 : 500.0;
    song[i] = static_cast<int16_t>(
        std::lround(1500.0 * (std::sin(2 * M_PI * low * t) + 0.7 * std::sin(2 * M_PI * high * t))));
  }
  return song;
}

// The range must lie within the song and count must be above zero, since the power is averaged
// over it.
std::vector<int16_t> Excerpt(const std::vector<int16_t>& song, size_t first, size_t count,
                             double snrDb, uint32_t seed) {
  std::vector<int16_t> excerpt(song.begin() + static_cast<std::ptrdiff_t>(first),
                               song.begin() + static_cast<std::ptrdiff_t>(first + count));
  double power = 0.0;
  for (const int16_t s : excerpt) power += static_cast<double>(s) * s;
  // Zero-mean noise has sigma squared as its power: at 10 dB, a mean power of 1000000 gives
  // 100000, so sigma is about 316.
  const double sigma = std::sqrt(power / static_cast<double>(count) / std::pow(10.0, snrDb / 10.0));
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  for (int16_t& s : excerpt) {
    s = static_cast<int16_t>(std::lround(std::clamp(s + noise(random), -32768.0, 32767.0)));
  }
  return excerpt;
}

std::vector<uint8_t> FingerprintOf(const std::vector<int16_t>& samples, uint32_t rate) {
  FingerprintExtractor extractor(rate);
  std::vector<float> floats(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) floats[i] = samples[i] * 3.0517578125e-05f;
  extractor.AddSamples(floats.data(), static_cast<int32_t>(floats.size()));
  int32_t size = 0;
  const uint8_t* bytes = extractor.GetFingerprint(size);
  // Copied while the extractor is still alive, so the result does not depend on it.
  return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace klyra::test
