#include "server/match/phase_interpolation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace klyra::server {
namespace {

// The extractor's byte scale: level v stands for a band power of
// 10^(v / 32 - 9); 0 is "10^-9 or less". Level v covers [v, v + 1) in the
// log domain and its centre stands for it, so two equal levels interpolate
// to the same level.
constexpr double kLevelsPerDecade = 32.0;

// floor(32 log10((1 - s) 10^((a + 0.5) / 32) + s 10^((b + 0.5) / 32))) is
// max(a, b) plus a term that depends only on a - b: one table per quarter.
struct InterpolationTable {
  std::array<std::array<int8_t, 511>, 4> offset{};
  InterpolationTable() {
    for (int quarter = 1; quarter < 4; ++quarter) {
      const double s = quarter / 4.0;
      for (int diff = -255; diff <= 255; ++diff) {
        // a - max and b - max, one of them 0.
        const double a = std::min(0, diff);
        const double b = std::min(0, -diff);
        const double power = (1.0 - s) * std::pow(10.0, a / kLevelsPerDecade) +
                             s * std::pow(10.0, b / kLevelsPerDecade);
        offset[quarter][diff + 255] =
            static_cast<int8_t>(std::floor(0.5 + kLevelsPerDecade * std::log10(power)));
      }
    }
  }
};

const InterpolationTable& Table() {
  static const InterpolationTable table;
  return table;
}

}  // namespace

int InterpolatedLevel(int a, int b, int quarter) {
  return std::clamp(std::max(a, b) + Table().offset[quarter][a - b + 255], 0, 255);
}

std::vector<uint8_t> ShiftedRows(const FrameView& rows, int quarter) {
  std::vector<uint8_t> shifted;
  const size_t frames =
      quarter == 0 ? rows.Frames() : rows.Frames() - std::min<size_t>(rows.Frames(), 1);
  shifted.reserve(frames * kFingerprintBands);
  for (size_t t = 0; t < frames; ++t) {
    for (int b = 0; b < kFingerprintBands; ++b) {
      shifted.push_back(static_cast<uint8_t>(
          quarter == 0 ? rows.Band(t, b)
                       : InterpolatedLevel(rows.Band(t, b), rows.Band(t + 1, b), quarter)));
    }
  }
  return shifted;
}

}  // namespace klyra::server
