// The shape of a fingerprint, shared by the extractor, its stages and every
// reader of fingerprints: one row of kBandCount bytes per frame of
// kFrameMilliseconds of audio. Constants only.
#pragma once

#include <cstdint>

namespace klyra {

// Log-band energies per frame, lowest band first.
constexpr int32_t kBandCount = 10;

// The length of one frame of audio.
constexpr int32_t kFrameMilliseconds = 30;

}  // namespace klyra
