// klyra verify FILE [--song SONGID] [--channel C] [--offset S] [--length S]: identifies a file,
// then verifies its excerpt against the match with that song id (by default the first match) and
// prints the match flag and position.
#pragma once

#include <cstdint>
#include <string>

#include "audio_options.h"
#include "host_command.h"

namespace klyra::cli {

class VerifyCommand final : public HostCommand {
 public:
  VerifyCommand(CLI::App& parent, const GlobalOptions& globals);

 private:
  Outcome Body(HostSession& session) override;
  // The match to verify against, or null with the reason in outcome.
  Song* ChooseSong(IdentificationClient& client, Outcome& outcome) const;

  std::string file_;
  AudioOptions audio_;
  int32_t songId_ = -1;  // -1: the first match
};

}  // namespace klyra::cli
