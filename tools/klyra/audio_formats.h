// The help text that says which audio files the host subcommands read.
#pragma once

namespace klyra::cli {

inline constexpr const char* kAudioFormatsHelp =
    "Audio files: WAV (PCM 8/16-bit and mu-law are read by the SDK itself, other WAV encodings "
    "by the tool), FLAC, Ogg Vorbis, MP3, AIFF and the other formats of libsndfile; the left "
    "channel of a stereo file is used.";

}  // namespace klyra::cli
