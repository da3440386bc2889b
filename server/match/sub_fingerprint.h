// Hashed sub-fingerprints of fingerprint rows, for the inverted index. In: a
// FrameView; out: per start frame t one hash of kHashBits bits made from
// frames t to t + kHashSpan - 1, and, for a query, the hash variants with its
// least reliable bits flipped. Only the middle bands (250-2000 Hz) are used:
// the top bands drown first in noise and are missing on the telephone.
#pragma once

#include <cstdint>
#include <vector>

#include "server/match/fingerprint_frames.h"

namespace klyra::server {

// Bands 1 to 6: the half-octaves from 250 Hz to 2000 Hz.
constexpr int kHashFirstBand = 1;
constexpr int kHashBands = 6;
// Bits of one frame step t -> t + 1: the sign of each band's energy change
// (kHashBands bits) and of the change of each neighbouring-band difference
// (kHashBands - 1 bits). Both are gain-invariant.
constexpr int kBitsPerStep = 2 * kHashBands - 1;
// Frame steps per hash and the resulting hash length.
constexpr int kStepsPerHash = 2;
constexpr int kHashSpan = kStepsPerHash + 1;
constexpr int kHashBits = kBitsPerStep * kStepsPerHash;

// Hash of frames t .. t + kHashSpan - 1 (t + kHashSpan <= frames).
uint32_t SubFingerprintHash(const FrameView& frames, size_t t);

// Every hash of frames, one per start frame (frames - kHashSpan + 1 of them,
// none for shorter views).
std::vector<uint32_t> SubFingerprintHashes(const FrameView& frames);

// The hash at t and its variants with every combination of the flipBits
// least reliable bits flipped (2^flipBits values, the exact hash first). A
// bit is as reliable as the magnitude of the difference whose sign it is.
void SubFingerprintProbes(const FrameView& frames, size_t t, int flipBits,
                          std::vector<uint32_t>& probes);

}  // namespace klyra::server
