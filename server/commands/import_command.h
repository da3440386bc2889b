// klyra-server import PATH... and reindex: audio files into the catalogue
// and its index, and the index rebuilt from the catalogue. In: the app,
// before parsing; after parsing, RunChosen runs the one chosen and gives
// its exit status. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/commands/program_options.h"
#include "server/import/catalogue_importer.h"

namespace klyra::server {

class ImportCommands {
 public:
  explicit ImportCommands(CLI::App& app);
  // nullopt when the command line chose neither. Raises NodeError for
  // reindex without an index directory, StoreError for the catalogue.
  std::optional<int> RunChosen();

 private:
  int Import();
  int Reindex();

  CLI::App* import_;
  CLI::App* reindex_;
  std::string db_ = kDefaultDb;
  std::string indexDir_;
  std::vector<std::string> paths_;
  ImportOptions options_;
};

}  // namespace klyra::server
