// Fingerprint rows for the index tests, made without audio. In: a seed and a
// length; out: rows of every band, each band a random walk (music-like
// enough that an exact excerpt is found at its place and nowhere else), and
// the song a matcher finds for an excerpt of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/match/matcher.h"

namespace klyra::test {

std::vector<uint8_t> WalkRows(uint32_t seed, size_t frames);

// Recording id (song id the same) of 1000 walk rows seeded with id.
server::RecordingFingerprints WalkRecording(int64_t id);

// 400 rows of recording id's walk from frame 300.
std::vector<uint8_t> WalkExcerpt(int64_t id);

// The song the matcher finds for WalkExcerpt(id), -1 for none.
int64_t FoundSong(const server::Matcher& matcher, int64_t id);

}  // namespace klyra::test
