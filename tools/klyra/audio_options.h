// The options that say which samples of a file are used: --channel and, for
// commands that take them, --offset and --length. In: the subcommand to add
// them to; out: the AudioChoice they make. Also the help text on the formats
// the tool reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "file_identification.h"

namespace CLI {
class App;
}

namespace klyra::cli {

inline constexpr const char* kAudioFormatsHelp =
    "Audio files: WAV, FLAC, Ogg Vorbis, MP3, AIFF and the other formats of libsndfile. By "
    "default the mean of the channels is used (--channel mix); --channel left on a PCM 8/16-bit "
    "or mu-law WAV file lets the SDK read the file itself.";

class AudioOptions {
 public:
  // withSpan: also --offset and --length.
  AudioOptions(CLI::App& command, bool withSpan);
  AudioChoice Choice() const;
  // --offset and --length as given (nothing when not): for a scan, the part
  // of the recording scanned.
  std::optional<uint32_t> Offset() const;
  std::optional<uint32_t> Length() const;

 private:
  std::string channel_ = "mix";
  int64_t offset_ = -1;  // -1: not given
  uint32_t length_ = 0;  // 0: not given
};

}  // namespace klyra::cli
