// Identification of a long recording (a DJ set, a radio show, a live stream
// on standard input) excerpt by excerpt: windows of W seconds every H
// seconds, read in order as the input arrives, each sent to IdentifyAudio;
// consecutive windows whose best match is the same song merge into one
// segment from the first window's start to the last window's end. The
// windows are identified on up to jobs threads, each with a client of the
// session's process. In: the session, the input, the channel, the window
// and step; out: each segment handed to the sink as soon as it is finished,
// and true with outcome.document["segments"] (start, end and windows in
// seconds, the song as a match record), or false with the first failing
// window's code and error (the segments before it kept). A stop asked by the
// settings' ScanInterrupt (Ctrl-C) ends the scan after the windows already
// read, as a success with "interrupted": true.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "host_session.h"
#include "input_files.h"
#include "outcome.h"
#include "scan_interrupt.h"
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
  // Asked before each window; needed for a stream input. Must outlive the
  // scan.
  const ScanInterrupt* interrupt = nullptr;
  // Where "klyra: window 12 of 77" is drawn, or null.
  std::FILE* terminal = nullptr;
};

// A finished segment, on one thread at a time, in order.
using SegmentSink = std::function<void(const nlohmann::ordered_json& segment)>;

bool ScanRecording(HostSession& session, const InputFile& input, Channel channel,
                   const ScanSettings& settings, const SegmentSink& sink, Outcome& outcome);

// The progress line's text: "window 12 of 77", or "window 12" while the
// recording's length is not known.
std::string WindowProgressText(size_t done, std::optional<size_t> total);

}  // namespace klyra::cli
