// klyra-server import PATH..., reindex and split-index: audio files into the
// catalogue and its index, the index rebuilt from the catalogue, and a
// shard's index split in two for a cluster of twice the shards. In: the app,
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
  int Split();

  CLI::App* import_;
  CLI::App* reindex_;
  CLI::App* split_;
  std::vector<std::string> shards_;
  std::string db_ = kDefaultDb;
  std::string indexDir_;
  std::vector<std::string> paths_;
  ImportOptions options_;
  bool quiet_ = false;
};

}  // namespace klyra::server
