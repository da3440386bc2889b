// The fingerprints of one catalogue recording as the matcher takes them. In:
// nothing; out: values only, no ownership ties. kPhases arrays per view, each
// of whole frames of kFingerprintBands bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "server/match/fingerprint_frames.h"

namespace klyra::server {

// The fingerprint of one recording: either a single phase-0 array (an
// upload), or one or more views (mono mix, then the first channel of a stereo
// file) of kPhases arrays each, where phase p starts p / kPhases of a frame
// after the recording's first sample. Arrays are whole frames of
// kFingerprintBands bytes.
struct RecordingFingerprints {
  int64_t recordingId = 0;
  int64_t songId = 0;
  int32_t ordinal = 1;  // the recording's number among its song's recordings
  std::vector<std::vector<uint8_t>> phases;
};

}  // namespace klyra::server
