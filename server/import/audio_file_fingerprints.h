// Fingerprinting an audio file for the catalogue and the matcher. In: a
// path; out: the file's info and tags and its fingerprint views at kPhases
// frame phases each: the mono mix, then for a file of several channels its
// first channel. Failures raise ImportError naming the file. Any
// thread; nothing is shared between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/import/audio_file.h"

namespace klyra::server {

struct AudioFileFingerprints {
  AudioFileInfo info;
  std::vector<std::vector<uint8_t>> phases;  // kPhases per view
};

// Decodes and fingerprints one file; files whose rate the extractor does not
// serve raise ImportError too.
AudioFileFingerprints FingerprintAudioFile(const std::string& path);

}  // namespace klyra::server
