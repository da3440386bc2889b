#include "server/match/phase_interpolation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace klyra::server {
namespace {

// The extractor's byte scale: level v stands for a band power of
// 10^(v / 32 - 9); 0 is "10^-9 or less".
constexpr double kLevelsPerDecade = 32.0;

// Level v covers [v, v + 1) in the log domain; its centre stands for it, so
// that two equal levels interpolate to the same level.
struct PowerTable {
  std::array<double, 256> power{};
  PowerTable() {
    for (int v = 0; v < 256; ++v) power[v] = std::pow(10.0, (v + 0.5) / kLevelsPerDecade);
  }
};

uint8_t LevelOf(double power) {
  const double level = std::floor(kLevelsPerDecade * std::log10(power));
  return static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
}

}  // namespace

std::vector<uint8_t> InterpolatePhase(const FrameView& phase0, double shift) {
  static const PowerTable table;
  std::vector<uint8_t> rows;
  if (phase0.Frames() < 2) return rows;
  rows.reserve((phase0.Frames() - 1) * kFingerprintBands);
  for (size_t t = 0; t + 1 < phase0.Frames(); ++t) {
    for (int b = 0; b < kFingerprintBands; ++b) {
      const double power = (1.0 - shift) * table.power[phase0.Band(t, b)] +
                           shift * table.power[phase0.Band(t + 1, b)];
      rows.push_back(LevelOf(power));
    }
  }
  return rows;
}

}  // namespace klyra::server
