// klyra identify FILE... [--channel C] [--offset S] [--length S] [--scan]
// [--format s16le --rate HZ --channels N] [--jobs N] [--jsonl] [--action N]
// [--albums] [--tracks]: identifies files (folders recursively, "-" for
// standard input; with --format, headerless samples) and prints every match, with
// --albums each song's albums and with --tracks also each album's tracks.
// With --scan, a long recording (or a live stream on standard input) is
// identified window by window and each song found is printed with its start
// and end as soon as it ends; Ctrl-C ends a scan keeping what was found.
// Several files are identified
// on --jobs threads, each with its own client.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio_options.h"
#include "host_command.h"
#include "input_files.h"
#include "match_collection.h"
#include "recording_scan.h"

namespace klyra::cli {

class IdentifyCommand final : public HostCommand {
 public:
  IdentifyCommand(CLI::App& parent, const GlobalOptions& globals);
  int Run() override;

 private:
  Outcome Body(HostSession& session) override;
  Outcome IdentifyOne(HostSession& session, const InputFile& input);
  // The audio options, with the layout of headerless samples when given.
  AudioChoice Choice() const;
  // A scan of one input printed as text, each segment as it ends.
  int ScanAsText(HostProcess& process);

  std::vector<std::string> files_;
  const InputFiles* inputs_ = nullptr;  // while Run runs
  AudioOptions audio_;
  int32_t action_ = 1;
  MatchDetail detail_;
  bool scan_ = false;
  ScanSettings scanSettings_;
  SegmentSink sink_;  // where a scan of one input prints its segments, or empty
  unsigned jobs_ = 1;
  bool jsonLines_ = false;
  std::string rawFormat_;  // --format, empty when not given
  uint32_t rawRate_ = 0;
  uint32_t rawChannels_ = 0;
};

}  // namespace klyra::cli
