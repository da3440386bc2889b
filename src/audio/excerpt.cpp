#include "audio/excerpt.h"

#include <algorithm>

#include "fingerprint/fingerprint_extractor.h"

namespace klyra {

namespace {

constexpr uint32_t kMaximumExcerptSeconds = 10;
constexpr uint32_t kLateStartSongSeconds = 86;
constexpr uint32_t kLateStartSeconds = 65;
// The excerpt is read in blocks, so a data chunk that claims more than the
// file holds never makes the buffer larger than what the file delivers.
constexpr uint64_t kReadBlock = 1 << 16;

}  // namespace

ExcerptStatus PlanExcerpt(uint64_t totalSamples, uint32_t channels, uint32_t rate, Excerpt& out) {
  if (!FingerprintExtractor::SupportsRate(rate)) return ExcerptStatus::kUnsupportedRate;
  // The WAV reader refuses a channel count of 0; other sources may not.
  if (channels == 0) return ExcerptStatus::kNotMonoOrStereo;
  const uint64_t seconds = totalSamples / channels / rate;
  if (seconds < kMinimumSongSeconds) return ExcerptStatus::kTooShort;
  if (channels != 1 && channels != 2) return ExcerptStatus::kNotMonoOrStereo;

  out.sampleRate = rate;
  out.songSeconds = static_cast<uint32_t>(seconds);
  out.excerptSeconds = seconds < kMaximumExcerptSeconds ? out.songSeconds : kMaximumExcerptSeconds;
  out.startSeconds = seconds >= kLateStartSongSeconds ? kLateStartSeconds : 0;
  return ExcerptStatus::kOk;
}

ExcerptStatus ReadExcerpt(WavReader& reader, const WavFormatInfo& info, Excerpt& out) {
  const uint32_t rate = info.sampleRate;
  const uint64_t channels = static_cast<uint32_t>(info.channels);
  const ExcerptStatus plan = PlanExcerpt(reader.TotalSamples(), info.channels, rate, out);
  if (plan != ExcerptStatus::kOk) return plan;
  reader.SkipSamples(uint64_t{out.startSeconds} * rate * channels);

  // E <= S and T + E <= S, so the count stays within TotalSamples().
  const uint64_t wanted = uint64_t{out.excerptSeconds} * rate * channels;
  std::vector<int16_t>& samples = out.samples;
  samples.clear();
  while (samples.size() < wanted) {
    const size_t done = samples.size();
    const size_t block = static_cast<size_t>(std::min(wanted - done, kReadBlock));
    samples.resize(done + block);
    const uint32_t got = reader.ReadSamples(samples.data() + done, static_cast<uint32_t>(block));
    samples.resize(done + got);
    if (got < block) return ExcerptStatus::kShortRead;
  }

  if (channels == 2) {
    const size_t frames = samples.size() / 2;
    for (size_t i = 0; i < frames; ++i) samples[i] = samples[2 * i];
    samples.resize(frames);
  }
  return ExcerptStatus::kOk;
}

const char* ExcerptMessage(ExcerptStatus status) {
  switch (status) {
    case ExcerptStatus::kOk:
      return "";
    case ExcerptStatus::kUnsupportedRate:
      return "sample rate not supported";
    case ExcerptStatus::kTooShort:
      return "song is too short";
    case ExcerptStatus::kNotMonoOrStereo:
      return "neither mono nor stereo";
    case ExcerptStatus::kShortRead:
      return "error when reading wav file";
  }
  return "";
}

}  // namespace klyra
