// Identifies an audio file through the session's client. With the left
// channel and no chosen span, the WAV encodings the SDK decodes go to its own
// IdentifyAudioFile; every other file, channel choice or span is decoded here
// and its excerpt goes to IdentifyAudio. In: the path, the action code and
// the audio choice; out: true on success (the client's result list holds the
// matches), else false with code and error text in outcome, the text
// starting with the path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "audio/excerpt.h"
#include "host_session.h"
#include "outcome.h"
#include "sound_excerpt.h"
#include "sound_file.h"

namespace klyra::cli {

struct AudioChoice {
  Channel channel = Channel::kMix;
  std::optional<ExcerptSpan> span;  // nothing: the SDK's excerpt rule
  std::optional<RawPcm> raw;        // the files are headerless samples so laid out
};

bool IdentifyFile(HostSession& session, const std::string& path, int32_t action,
                  const AudioChoice& choice, Outcome& outcome);

// Sends excerpt (of the file at path) to IdentifyAudio.
bool IdentifyExcerpt(HostSession& session, const std::string& path, const Excerpt& excerpt,
                     int32_t action, Outcome& outcome);

// The excerpt of path as choice picks it, decoded here: for operations that
// take samples. A file that cannot be read or that the rule refuses fails
// with code 1 and the path and reason in outcome.
bool DecodeExcerpt(const std::string& path, const AudioChoice& choice, Excerpt& excerpt,
                   Outcome& outcome);

}  // namespace klyra::cli
