// Distinct, music-like test songs: a sequence of notes (a fundamental of 220
// to 1100 Hz with decaying harmonics, 120 to 400 ms each, overlapping) over a
// little noise. In: a seed, the rate and the length; out: 16-bit mono
// samples, peak about 12000. Songs of different seeds do not match each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klyra::test {

constexpr uint32_t kMelodyRate = 11025;

std::vector<int16_t> Melody(uint32_t seed, double seconds, uint32_t rate = kMelodyRate);

// The title a song of seed is uploaded under.
std::string MelodyTitle(uint32_t seed);

}  // namespace klyra::test
