/*
 * Builds a recording's fingerprints by drawing two stretches of the material and adding their band
 * levels in the power domain, frame by frame. The stretches and the attenuation are drawn once and
 * used for every phase, so the phases describe the same mix. The order of the draws is part of the
 * result for a given seed. The material must not be empty, and each recording in it needs at least
 * the requested number of non-empty phases.
 */
#include "synthetic_catalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "server/match/shape_score.h"

namespace klyra::bench {
namespace {

// Level sums: 32 log10(10^(a/32) + 10^((b - attenuation)/32)) for bytes a, b.
struct LevelMix {
  // Index v holds the power of level v - 256, which leaves room for levels that attenuation takes
  // below zero, down to -32.
  std::array<double, 512> power{};
  LevelMix() {
    for (int v = 0; v < 512; ++v) power[v] = std::pow(10.0, (v - 256) / 32.0);
  }
  // b arrives already attenuated. Two levels of 100 give 100 + 32 log10(2) = 109.6, stored as 109;
  // two of 255 would give 264 and are clamped.
  uint8_t Mix(int a, int b) const {
    const double level = std::floor(32.0 * std::log10(power[a + 256] + power[b + 256]));
    return static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
  }
};

// Points into the caller's material; start counts frames, not bytes.
struct Stretch {
  const server::RecordingFingerprints* source;
  size_t start;
  bool reversed;
};

}  // namespace

server::RecordingFingerprints SyntheticRecording(
    const std::vector<server::RecordingFingerprints>& material, size_t frames, int64_t id,
    uint32_t seed, int phases) {
  static const LevelMix mix;
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> pick(0, material.size() - 1);
  const auto stretch = [&] {
    const server::RecordingFingerprints& source = material[pick(random)];
    const size_t length = source.phases[0].size() / server::kFingerprintBands;
    // With 1000 frames and 300 wanted, starts run from 0 to 699. A recording too short for that
    // starts at 0 and is repeated by the modulo below.
    std::uniform_int_distribution<size_t> start(0, length > frames ? length - frames - 1 : 0);
    return Stretch{&source, start(random), random() % 2 == 0};
  };
  const Stretch a = stretch();
  const Stretch b = stretch();
  // 0 to 10 dB: a level is 1/32 of a decade of power, 10 dB is 32 levels.
  const int attenuation = static_cast<int>(random() % 33);

  server::RecordingFingerprints recording;
  recording.recordingId = id;
  recording.songId = id;
  for (int p = 0; p < phases; ++p) {
    const std::vector<uint8_t>& rowsA = a.source->phases[p];
    const std::vector<uint8_t>& rowsB = b.source->phases[p];
    // Taken per phase, since start was drawn from the length of phase 0 and another phase may be
    // shorter.
    const size_t framesA = rowsA.size() / server::kFingerprintBands;
    const size_t framesB = rowsB.size() / server::kFingerprintBands;
    std::vector<uint8_t> rows;
    rows.reserve(frames * server::kFingerprintBands);
    for (size_t t = 0; t < frames; ++t) {
      // Reversed, a start of 10 and 4 frames read 13, 12, 11, 10.
      const size_t ta = (a.start + (a.reversed ? frames - 1 - t : t)) % framesA;
      const size_t tb = (b.start + (b.reversed ? frames - 1 - t : t)) % framesB;
      for (int band = 0; band < server::kFingerprintBands; ++band) {
        rows.push_back(mix.Mix(rowsA[ta * server::kFingerprintBands + band],
                               rowsB[tb * server::kFingerprintBands + band] - attenuation));
      }
    }
    recording.phases.push_back(std::move(rows));
  }
  return recording;
}

}  // namespace klyra::bench
