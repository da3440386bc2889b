// The excerpt that a file identification sends: from an open WAV file, the
// song length S in whole seconds, a start T (65 s for songs of 86 s or more,
// else 0) and at most ten seconds E of the first channel. In: an open reader
// and its format; out: the mono 16-bit samples and S, T, E. The reader's
// cursor moves; read failures of the reader pass as WavReaderException.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/wav_reader.h"

namespace klyra {

enum class ExcerptStatus { kOk, kUnsupportedRate, kTooShort, kNotMonoOrStereo, kShortRead };

// The shortest song (S, whole seconds) the rule accepts; shorter is kTooShort.
inline constexpr uint32_t kMinimumSongSeconds = 4;

struct Excerpt {
  std::vector<int16_t> samples;  // mono: the left channel of a stereo file
  uint32_t sampleRate = 0;
  uint32_t songSeconds = 0, startSeconds = 0, excerptSeconds = 0;  // S, T, E

  // Rates above 4000 Hz keep S below 2^32 / 4000 s, so S * 1000 fits.
  int32_t offsetMs() const { return static_cast<int32_t>(startSeconds * 1000); }
  int32_t durationMs() const { return static_cast<int32_t>(songSeconds * 1000); }
};

// The rule without reading: from the samples of all channels, the channel
// count and the rate, the checks below in their order, then S, T and E and
// the rate into out (its samples are left alone). For sources other than the
// WAV reader, which decode the excerpt themselves.
ExcerptStatus PlanExcerpt(uint64_t totalSamples, uint32_t channels, uint32_t rate, Excerpt& out);

// Checks, in this order: a rate the fingerprint cannot serve (0 included),
// S below 4 s, a channel count other than 1 or 2; then skips T seconds and
// reads E seconds of all channels. Fewer samples than that: kShortRead.
ExcerptStatus ReadExcerpt(WavReader& reader, const WavFormatInfo& info, Excerpt& out);

// "song is too short", "neither mono nor stereo", "error when reading wav
// file", "sample rate not supported"; "" for kOk.
const char* ExcerptMessage(ExcerptStatus status);

}  // namespace klyra
