// Identification of a long recording (a DJ set, a radio show) excerpt by
// excerpt: windows of W seconds every H seconds, each sent to IdentifyAudio;
// consecutive windows whose best match is the same song merge into one
// segment from the first window's start to the last window's end. The
// windows are identified on up to jobs threads, each with its own client
// (the given session's and new ones of its process). In: the session, the
// path, the channel, the window and step; out: true with
// outcome.document["segments"] (start, end and windows in seconds, the song
// as a match record), or false with the first failing window's code and
// error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host_session.h"
#include "outcome.h"
#include "sound_file.h"

namespace klyra::cli {

struct ScanSettings {
  uint32_t windowSeconds = 10;
  uint32_t stepSeconds = 5;
  // The part scanned: from fromSeconds for spanSeconds (to the end when
  // not given); segment times stay counted from the recording's start.
  uint32_t fromSeconds = 0;
  std::optional<uint32_t> spanSeconds;
  int32_t action = 1;
  unsigned jobs = 1;
};

bool ScanRecording(HostSession& session, const std::string& path, Channel channel,
                   const ScanSettings& settings, Outcome& outcome);

}  // namespace klyra::cli
