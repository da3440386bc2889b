// klyra identify FILE... [--channel C] [--offset S] [--length S] [--scan]
// [--jobs N] [--jsonl] [--action N] [--albums] [--tracks]: identifies files
// (folders recursively, "-" for standard input) and prints every match, with
// --albums each song's albums and with --tracks also each album's tracks.
// With --scan, a long recording is identified window by window and the songs
// found are printed with their start and end. Several files are identified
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

  std::vector<std::string> files_;
  const InputFiles* inputs_ = nullptr;  // while Run runs
  AudioOptions audio_;
  int32_t action_ = 1;
  MatchDetail detail_;
  bool scan_ = false;
  ScanSettings scanSettings_;
  unsigned jobs_ = 1;
  bool jsonLines_ = false;
};

}  // namespace klyra::cli
