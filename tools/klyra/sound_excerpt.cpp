/*
 * Plans which seconds of an open file to use, then decodes only those into mono samples. The
 * default plan runs even when a span is chosen, because its refusals still apply and the span is
 * checked against its song length.
 */
#include "sound_excerpt.h"

#include <cstdint>
#include <limits>
#include <string>

namespace klyra::cli {
namespace {

constexpr uint64_t kLongestSongSeconds = std::numeric_limits<int32_t>::max() / 1000;

}  // namespace

ExcerptStatus ReadSoundExcerpt(SoundFile& file, Channel channel,
                               const std::optional<ExcerptSpan>& span, Excerpt& out) {
  const uint32_t rate = file.SampleRate();
  if (file.Frames() / rate > kLongestSongSeconds) {
    throw AudioFileError("audio file too long: more than " + std::to_string(kLongestSongSeconds) +
                         " seconds");
  }
  const ExcerptStatus plan =
      PlanExcerpt(file.Frames() * file.Channels(), file.Channels(), rate, out);
  if (plan != ExcerptStatus::kOk) return plan;
  if (span) {
    // The 64-bit sum cannot wrap. In a 30 s song, 20 + 10 passes and 21 + 10 raises.
    if (uint64_t{span->offsetSeconds} + span->lengthSeconds > out.songSeconds) {
      throw AudioFileError("the excerpt from " + std::to_string(span->offsetSeconds) + " s for " +
                           std::to_string(span->lengthSeconds) + " s ends after the file's " +
                           std::to_string(out.songSeconds) + " s");
    }
    out.startSeconds = span->offsetSeconds;
    out.excerptSeconds = span->lengthSeconds;
  }
  // SeekFrame does nothing for frame 0, so a start at 0 needs a cursor still at the beginning.
  file.SeekFrame(uint64_t{out.startSeconds} * rate);
  const uint64_t wanted = uint64_t{out.excerptSeconds} * rate;
  // Read appends, so earlier samples must go first.
  out.samples.clear();
  out.samples.reserve(static_cast<size_t>(wanted));
  // On a short read, out keeps the samples that were decoded.
  if (file.Read(wanted, channel, out.samples) < wanted) return ExcerptStatus::kShortRead;
  return ExcerptStatus::kOk;
}

std::string ExcerptRefusal(ExcerptStatus status, uint64_t songSeconds) {
  std::string text = ExcerptMessage(status);
  if (status == ExcerptStatus::kTooShort) {
    text += " (" + std::to_string(songSeconds) + " s; at least " +
            std::to_string(kMinimumSongSeconds) + " s)";
  }
  return text;
}

}  // namespace klyra::cli
