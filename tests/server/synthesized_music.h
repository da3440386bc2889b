// Test material for the server and its matcher. In: seeds and sample rates;
// out: synthesized music (16-bit mono) and fingerprints made by the SDK's
// extractor. Pure functions: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace klyra::test {

// seconds of a melody with bass and percussion, distinct for every seed.
std::vector<int16_t> SynthMusic(uint32_t rate, double seconds, uint32_t seed);

// SynthMusic whose middle third is a quiet loop of two chords, each held for
// 8 frames of 30 ms (its notes make whole periods in 30 ms, so each frame of
// a chord is like the one before): its keys repeat every 16 frames and their
// lists are long, the steady passage the matcher's second stage is for.
std::vector<int16_t> SynthMusicWithASteadyPassage(uint32_t rate, double seconds, uint32_t seed);

// count samples from first, with white noise at snrDb below their power.
std::vector<int16_t> Excerpt(const std::vector<int16_t>& song, size_t first, size_t count,
                             double snrDb, uint32_t seed);

// The SDK's fingerprint of the samples (16-bit values times 2^-15).
std::vector<uint8_t> FingerprintOf(const std::vector<int16_t>& samples, uint32_t rate);

}  // namespace klyra::test
