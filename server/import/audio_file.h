// Decoding an audio file for the catalogue with libsndfile (WAV, FLAC, Ogg
// Vorbis and Opus, MP3 and the other formats it reads). In: a path; out: the
// rate, the channel count, the string tags the file carries, and its audio as
// interleaved floats (full scale +-1.0) delivered block by block to a
// callback; and the audio files among paths and folders. Failures raise
// ImportError naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace klyra::server {

struct AudioTags {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::string> genre;
  std::optional<std::string> date;
  std::optional<int32_t> trackNumber;
};

struct AudioFileInfo {
  uint32_t rate = 0;
  uint32_t channels = 0;
  int64_t frames = 0;  // sample frames (one sample per channel each)
  AudioTags tags;
};

// Opens path, reports its info through onInfo before any audio, then streams
// the audio: onFrames(interleaved, frames) with frames * channels floats,
// valid during the call. Returns the info.
AudioFileInfo DecodeAudioFile(const std::string& path,
                              const std::function<void(const AudioFileInfo&)>& onInfo,
                              const std::function<void(const float*, size_t)>& onFrames);

// The audio files among paths, folders walked recursively, sorted per folder.
// Paths that do not exist raise ImportError.
std::vector<std::string> AudioFilesIn(const std::vector<std::string>& paths);

}  // namespace klyra::server
