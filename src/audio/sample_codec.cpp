/*
 * Turns a mu-law byte into a linear sample by segment base plus scaled mantissa.
 */
#include "audio/sample_codec.h"

namespace klyra {

int16_t ExpandMuLaw(uint8_t code) {
  // Offset of each segment: (33 << exponent) - 33, scaled by 4.
  static constexpr int kSegmentBase[8] = {0, 132, 396, 924, 1980, 4092, 8316, 16764};
  const unsigned inverted = static_cast<uint8_t>(~code);
  const unsigned exponent = (inverted >> 4) & 0x07;
  const unsigned mantissa = inverted & 0x0F;
  // Code 0x80 inverts to 0x7F: exponent 7, mantissa 15, so 15360 + 16764 = 32124.
  const int magnitude = static_cast<int>(mantissa << (exponent + 3)) + kSegmentBase[exponent];
  return static_cast<int16_t>((inverted & 0x80) != 0 ? -magnitude : magnitude);
}

}  // namespace klyra
