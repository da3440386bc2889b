// klyra-server identify --db DB [--index-dir DIR] [--json] FILE...: files
// identified without a server, against the catalogue and its index opened
// read-only (a node may be serving them meanwhile), with the matcher a node
// runs. In: the app, before parsing; after parsing, RunChosen runs it. Out:
// klyra identify's report: per file its matches ("match 1 of 2" blocks, a
// block under each file's name for several), or with --json its document
// (an array of them for several); exit status 0, or 1 when a file failed
// (its line on stderr). Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/commands/program_options.h"

namespace klyra::server {

class IdentifyCommand {
 public:
  explicit IdentifyCommand(CLI::App& app);
  // nullopt when the command line did not choose it. Raises StoreError and
  // SegmentError for a catalogue or index that cannot be read.
  std::optional<int> RunChosen();

 private:
  CLI::App* command_;
  std::string db_ = kDefaultDb;
  std::string indexDir_;
  bool json_ = false;
  std::vector<std::string> files_;
};

}  // namespace klyra::server
