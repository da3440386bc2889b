#include "identify_command.h"

#include <CLI/CLI.hpp>

#include "audio_formats.h"
#include "file_identification.h"

namespace klyra::cli {

IdentifyCommand::IdentifyCommand(CLI::App& parent)
    : HostCommand(parent, "identify", "Identify an audio file and print its matches") {
  CLI::App& command = Command();
  command.add_option("FILE", file_, "audio file to identify")->required();
  command.add_option("--action", action_, "action code sent with the request")
      ->type_name("N")
      ->default_val(1);
  command.add_flag("--albums", detail_.albums, "also fetch each match's albums");
  command.add_flag("--tracks", detail_.tracks, "also fetch each album's tracks (implies --albums)");
  command.footer(kAudioFormatsHelp);
}

Outcome IdentifyCommand::Body(HostSession& session) {
  Outcome outcome = session.StartOutcome();
  outcome.document["file"] = file_;
  if (IdentifyFile(session, file_, action_, outcome)) CollectMatches(session, detail_, outcome);
  return outcome;
}

}  // namespace klyra::cli
