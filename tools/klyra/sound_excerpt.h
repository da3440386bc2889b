// The identification's excerpt from a file the tool decodes itself: the SDK's
// excerpt rule (PlanExcerpt) on the file's length, then E seconds of the first
// channel from second T. In: an open SoundFile, whose cursor moves; out: the
// status and, for kOk, the mono samples with S, T and E.
#pragma once

#include "audio/excerpt.h"
#include "sound_file.h"

namespace klyra::cli {

// Raises AudioFileError for a file whose length in milliseconds does not fit
// the SDK's 32-bit durations (about 596 hours) and for read failures.
ExcerptStatus ReadSoundExcerpt(SoundFile& file, Excerpt& out);

}  // namespace klyra::cli
