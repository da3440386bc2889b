// Identifies an audio file through the session's client. WAV encodings the
// SDK decodes go to IdentifyAudioFile; every other file is decoded here and
// its excerpt, picked by the same rule, goes to IdentifyAudio. In: the path
// and the action code; out: true on success (the client's result list holds
// the matches), else false with code and error text in outcome.
#pragma once

#include <cstdint>
#include <string>

#include "audio/excerpt.h"
#include "host_session.h"
#include "outcome.h"

namespace klyra::cli {

bool IdentifyFile(HostSession& session, const std::string& path, int32_t action, Outcome& outcome);

// The first channel of path's excerpt, decoded here: for operations that
// take samples. Raises AudioFileError; a file the rule refuses fails with
// code 1 and the rule's message in outcome.
bool DecodeExcerpt(const std::string& path, Excerpt& excerpt, Outcome& outcome);

}  // namespace klyra::cli
