// Fingerprints at shifted frame phases estimated from one phase. In: rows of
// one recording (phase 0) and a shift in (0, 1) of a frame; out: rows whose
// frame t covers the time from t + shift to t + 1 + shift frames, each band's
// power interpolated between the frames t and t + 1 it overlaps. Used for
// uploads, whose audio the server never sees.
#pragma once

#include <cstdint>
#include <vector>

#include "server/match/fingerprint_frames.h"

namespace klyra::server {

// One fewer row than phase0 holds (none for fewer than two rows).
std::vector<uint8_t> InterpolatePhase(const FrameView& phase0, double shift);

}  // namespace klyra::server
