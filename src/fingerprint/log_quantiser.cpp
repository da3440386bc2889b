/*
 * Maps a band value to a byte by its logarithm, clamping both ends.
 */
#include "fingerprint/log_quantiser.h"

#include <cmath>

namespace klyra {

namespace {
constexpr float kLower = -9.0f;
constexpr float kUpper = -1.0f;
constexpr int kLevels = 256;
constexpr float kStep = (kUpper - kLower) / kLevels;  // 0.03125
}  // namespace

uint8_t LogQuantizer::Quantize(float value) {
  const double x = std::log10(static_cast<double>(value));
  // Zero gives minus infinity and a negative value NaN; both end here.
  if (std::isnan(x) || x <= kLower) return 0;
  if (x >= kUpper) return kLevels - 1;
  // For x = -5.5: 3.5 * 32 = 112.
  return static_cast<uint8_t>(std::floor((x - kLower) * (1.0f / kStep)));
}

}  // namespace klyra
