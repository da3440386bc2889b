// klyra identify FILE [--action N] [--albums] [--tracks]: identifies a file
// and prints every match, with --albums each song's albums and with --tracks
// also each album's tracks.
#pragma once

#include <cstdint>
#include <string>

#include "host_command.h"
#include "match_collection.h"

namespace klyra::cli {

class IdentifyCommand final : public HostCommand {
 public:
  explicit IdentifyCommand(CLI::App& parent);

 private:
  Outcome Body(HostSession& session) override;

  std::string file_;
  int32_t action_ = 1;
  MatchDetail detail_;
};

}  // namespace klyra::cli
