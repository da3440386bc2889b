// The commands that show and manage a catalogue: list, stats (or a running
// node's shards with --node), clients add|list|remove, remove, retag,
// export and import-catalogue. In: the app, before parsing; after parsing,
// RunChosen runs the one chosen (import/catalogue_commands.h) and gives its
// exit status. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "server/commands/program_options.h"

namespace klyra::server {

class CatalogueCommands {
 public:
  explicit CatalogueCommands(CLI::App& app);
  // nullopt when the command line chose none of them.
  std::optional<int> RunChosen();

 private:
  CLI::App* list_;
  CLI::App* stats_;
  CLI::App* clientsAdd_;
  CLI::App* clientsList_;
  CLI::App* clientsRemove_;
  CLI::App* remove_;
  CLI::App* retag_;
  CLI::App* export_;
  CLI::App* importDump_;
  std::string db_ = kDefaultDb;
  bool json_ = false;
  std::string statsNode_;
  bool statsCluster_ = false;
  std::string clientId_;
  bool mayUpload_ = false;
  std::string songId_;
  std::optional<std::string> title_;
  std::optional<std::string> artist_;
  std::string file_;
};

}  // namespace klyra::server
