// Distractors of real music for the matcher benchmark's large catalogue. In:
// folders of audio files unrelated to the queried tracks (scripts/setup.sh
// bench installs free game music), how many variants of each and how many in
// all; out: their fingerprints, as an import makes them (mono mix and first
// channel, kPhases phases each), one recording per variant. Variant 0 is the
// file itself, variant 1 the file backwards; the others are played faster
// or slower by sox (pitch and tempo together, in steps of 2.5%), forwards
// and backwards, so that each is new music to the index while keeping real
// music's statistics.
// Made by up to `jobs` threads, each running sox; every variant's
// fingerprint is kept in the cache folder, so that a rerun reads them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/match/recording_fingerprints.h"

namespace klyra::bench {

struct DistractorOptions {
  std::vector<std::string> folders;
  size_t variants = 1;  // per file, the file itself included
  size_t count = 0;     // distractors in all; 0: every variant of every file
  std::string cache;    // folder of fingerprints made before; created when missing
  std::string scratch;  // an existing folder for sox's files
  unsigned jobs = 6;
};

// sox, opusdec or the cache failed; names the file.
class DistractorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Files shorter than this are left out (jingles, loops of a few seconds).
constexpr double kMinDistractorSeconds = 30.0;

struct DistractorCount {
  size_t files = 0;  // distinct files used (copies of one file count once)
  size_t recordings = 0;
  double seconds = 0.0;
  size_t fromCache = 0;
};

// Calls add for each distractor, in an order fixed by the options (every
// file's variant 0, then every file's variant 1, ...), with recording and
// song ids from firstId up. Raises DistractorError.
DistractorCount ForEachDistractor(const DistractorOptions& options, int64_t firstId,
                                  const std::function<void(server::RecordingFingerprints&&)>& add);

}  // namespace klyra::bench
