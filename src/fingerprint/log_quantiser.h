// One band value to one byte on a log10 scale: 256 levels of 1/32 decade
// (0.3125 dB) from 1e-9 (level 0) to 1e-1 (level 255). In: a band value
// (float, 0 or more); out: 0 at or below 1e-9, 0 for NaN, 255 at or above
// 1e-1, otherwise floor((log10 v + 9) * 32).
#pragma once

#include <cstdint>

namespace klyra {

class LogQuantizer {
 public:
  static uint8_t Quantize(float value);
};

}  // namespace klyra
