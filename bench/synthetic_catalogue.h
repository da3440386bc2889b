// Synthetic recordings for scale tests of the matcher. In: real recordings at
// kPhases phases (the material) and a seed; out: new recordings, each the
// power-domain mix of two random stretches of the material (one of them
// possibly time-reversed, the second attenuated by 0-10 dB), so that their
// statistics are those of music while no stretch matches a real recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/match/recording_fingerprints.h"

namespace klyra::bench {

// The first `phases` of the kPhases arrays (a matcher indexing phase 0
// only needs no more).
server::RecordingFingerprints SyntheticRecording(
    const std::vector<server::RecordingFingerprints>& material, size_t frames, int64_t id,
    uint32_t seed, int phases = server::kPhases);

}  // namespace klyra::bench
