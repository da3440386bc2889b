/*
 * Makes synthetic fingerprint rows as seeded random walks, one per band, without any audio. The id
 * of a recording is also its seed, so an excerpt can be regenerated from the id alone and given to
 * a matcher that holds the recording.
 */
#include "walk_rows.h"

#include <algorithm>
#include <random>

namespace klyra::test {

std::vector<uint8_t> WalkRows(uint32_t seed, size_t frames) {
  std::mt19937 random(seed);
  // The pull back is an integer division: none within 15 of 120, but 5 at level 200, where a step
  // then ranges from -14 to +4.
  std::uniform_int_distribution<int> step(-9, 9);
  std::vector<uint8_t> rows(frames * server::kFingerprintBands);
  int level[server::kFingerprintBands];
  for (int& l : level) l = 120;
  for (size_t t = 0; t < frames; ++t) {
    for (int b = 0; b < server::kFingerprintBands; ++b) {
      // Drawn back towards the middle: a free walk would sit at its bounds
      // for long stretches, where distinct walks look alike.
      level[b] = std::clamp(level[b] + step(random) - (level[b] - 120) / 16, 40, 220);
      rows[t * server::kFingerprintBands + b] = static_cast<uint8_t>(level[b]);
    }
  }
  return rows;
}

server::RecordingFingerprints WalkRecording(int64_t id) {
  return server::RecordingFingerprints{id, id, 1, {WalkRows(static_cast<uint32_t>(id), 1000)}};
}

// Frames 300 to 699 of the same walk as WalkRecording, copied without noise; both must use the
// same seed.
std::vector<uint8_t> WalkExcerpt(int64_t id) {
  const std::vector<uint8_t> rows = WalkRows(static_cast<uint32_t>(id), 1000);
  return std::vector<uint8_t>(rows.begin() + 300 * server::kFingerprintBands,
                              rows.begin() + 700 * server::kFingerprintBands);
}

// Gives the first match's song, which may differ from id, or -1 when nothing matched.
int64_t FoundSong(const server::Matcher& matcher, int64_t id) {
  const std::vector<uint8_t> excerpt = WalkExcerpt(id);
  const std::vector<server::MatchResult> matches = matcher.Identify(server::FrameView(excerpt), 1);
  return matches.empty() ? -1 : matches[0].songId;
}

}  // namespace klyra::test
