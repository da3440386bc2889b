// Expansion of one-byte sample codes to 16-bit signed samples: unsigned 8-bit
// PCM (128 is silence) and ITU-T G.711 mu-law. In: one stored byte; out: the
// 16-bit value (-32768..32512 for PCM, -32124..32124 for mu-law).
#pragma once

#include <cstdint>

namespace klyra {

inline int16_t ExpandPcm8(uint8_t code) { return static_cast<int16_t>((code - 128) * 256); }

int16_t ExpandMuLaw(uint8_t code);

}  // namespace klyra
