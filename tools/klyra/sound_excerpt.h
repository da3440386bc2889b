// The identification's excerpt from a file the tool decodes itself. By
// default the SDK's excerpt rule (PlanExcerpt) on the file's length; with a
// chosen span, that span. Then the samples of the chosen channel (or the mix
// of all) from second T for E seconds. In: an open SoundFile, whose cursor
// moves; out: the status and, for kOk, the mono samples with S, T and E.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "audio/excerpt.h"
#include "sound_file.h"

namespace klyra::cli {

// A span chosen on the command line, in whole seconds.
struct ExcerptSpan {
  uint32_t offsetSeconds = 0;
  uint32_t lengthSeconds = 10;
};

// Raises AudioFileError for a file whose length in milliseconds does not fit
// the SDK's 32-bit durations (about 596 hours), for a span that reaches past
// the file's end and for read failures.
ExcerptStatus ReadSoundExcerpt(SoundFile& file, Channel channel,
                               const std::optional<ExcerptSpan>& span, Excerpt& out);

// ExcerptMessage for a song of songSeconds whole seconds; a song too short
// says its length and the minimum, "song is too short (3 s; at least 4 s)",
// as the Python binding words it.
std::string ExcerptRefusal(ExcerptStatus status, uint64_t songSeconds);

}  // namespace klyra::cli
