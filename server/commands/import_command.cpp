/*
 * Adds audio files to the catalogue and keeps the index folder in step with it. Import stores the
 * recordings first and then indexes whatever the folder lacks, so the catalogue is the source and
 * the index can be rebuilt from it, which is what Reindex does. Split works on the index folders
 * of a catalogue without decoding audio. RunChosen must come after parsing, which fills the
 * members these three read.
 */
#include "server/commands/import_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "server/catalogue/catalogue_follower.h"
#include "server/import/audio_file.h"
#include "server/match/matcher.h"
#include "server/node/index_directory.h"
#include "server/node/index_split.h"
#include "server/node/node_error.h"

namespace klyra::server {

namespace {

// Writes every catalogue recording not yet in the index directory into new
// segments (all of them after clear). A running server holds the directory
// and indexes new recordings itself: then nothing is done here. quiet: no
// summary line.
void IndexCatalogue(CatalogueStore& store, const std::string& indexDir, bool clear, bool quiet) {
  // An empty name means that there is no index folder to keep, and nothing is printed either.
  if (indexDir.empty()) return;
  const auto started = std::chrono::steady_clock::now();
  std::unique_ptr<Matcher> matcher;
  try {
    // Opened for writing, unlike the read-only matcher in Import, so it fails while another
    // process holds the folder. Only this opening is inside the try: errors during the indexing
    // itself reach the caller.
    matcher = std::make_unique<Matcher>(MatcherSettings{}, indexDir, [](const std::string& line) {
      std::cerr << "klyra-server: " << line << std::endl;
    });
  } catch (const SegmentError& error) {
    // A rebuild cannot be left to the running server, so here the failure is passed on instead of
    // being reported as normal.
    if (clear) throw;
    if (!quiet) std::printf("%s: a running server indexes the new recordings\n", error.what());
    return;
  }
  // Must come before the catch-up, which adds only what the matcher lacks: once emptied, it lacks
  // every recording.
  if (clear) matcher->Clear();
  CatalogueFollower follower(store, *matcher);
  const size_t added = follower.CatchUpInBulk();
  if (quiet) return;
  // The first count is what this run added; the arrays and segments are the folder's totals, older
  // ones included.
  std::printf(
      "indexed %zu recordings into %s in %.1f s (%zu fingerprint arrays in all, %zu segments)\n",
      added, indexDir.c_str(),
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
      matcher->Arrays(), matcher->Segments());
}

}  // namespace

// Options are tied to members shared by the commands: db_ serves all three, indexDir_ serves
// import and reindex. The object must not move before parsing is over.
ImportCommands::ImportCommands(CLI::App& app) {
  const auto addDb = [this](CLI::App* command) {
    command->add_option("--db", db_, "catalogue file or postgresql:// URI")->capture_default_str();
  };
  const auto addIndexDir = [this](CLI::App* command) {
    command->add_option("--index-dir", indexDir_,
                        "index segments folder (default: beside a catalogue file)");
  };
  import_ = app.add_subcommand("import", "add audio files to the catalogue");
  addDb(import_);
  import_->add_option("paths", paths_, "audio files or folders")->required();
  import_->add_flag("--tags-from-file-name", options_.tagsFromFileName,
                    "take artist and title from \"Artist - Title.ext\"");
  import_->add_option("--threads", options_.threads, "decoding threads (default: cores)")
      ->check(ThreadCount(0));
  import_->add_flag("--force", options_.force,
                    "add files whose content the catalogue holds already");
  import_->add_flag("--quiet", quiet_,
                    "no progress bar (drawn only on a terminal) and no summary line; failed "
                    "files are still named");
  addIndexDir(import_);
  reindex_ = app.add_subcommand("reindex", "rebuild every index segment from the catalogue");
  addDb(reindex_);
  addIndexDir(reindex_);
  split_ = app.add_subcommand(
      "split-index",
      "split the index folder of shards K of N beside a catalogue file into those of K and "
      "K + N of 2N (stop its node first)");
  addDb(split_);
  // ParseShardId is called here for its exception alone, so a bad text is refused while parsing;
  // Split parses the texts again for their values. Without extra arguments each --shard takes one
  // value, and further shards need the option repeated.
  split_
      ->add_option("--shard", shards_,
                   "a shard K/N of the folder to split (repeatable, as the node was started; "
                   "none: the whole catalogue's folder)")
      ->check(TextCheck([](const std::string& text) { ParseShardId(text); }))
      ->type_name("K/N")
      ->allow_extra_args(false);
}

std::optional<int> ImportCommands::RunChosen() {
  if (import_->parsed()) return Import();
  if (reindex_->parsed()) return Reindex();
  if (split_->parsed()) return Split();
  return std::nullopt;
}

int ImportCommands::Import() {
  const std::vector<std::string> files = AudioFilesIn(paths_);
  std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db_, OpenMode::kCreate);
  // stderr is tested, not stdout, because ImportFiles is given std::cerr: the bar still shows when
  // the summary is piped elsewhere.
  options_.progressBar = !quiet_ && isatty(STDERR_FILENO) == 1;
  // The stored recordings to find copies among: the index folder read
  // beside any node that serves it (no lock, nothing written), and those it
  // does not hold yet read into memory.
  std::unique_ptr<Matcher> copies;
  if (!options_.force) {
    MatcherSettings settings;
    settings.readOnlyIndex = true;
    copies = std::make_unique<Matcher>(settings, IndexDirectory(db_, indexDir_));
    // Catches up once, before the import starts, so that recordings stored but not yet indexed are
    // also found as copies.
    CatalogueFollower(*store, *copies).CatchUp();
    options_.copies = copies.get();
  }
  const ImportReport report = ImportFiles(*store, files, options_, std::cerr);
  // The pointer is cleared before its matcher is destroyed, so options_ never points to a dead
  // one. The matcher goes before IndexCatalogue opens the same folder for writing, and its memory
  // is freed for that work.
  options_.copies = nullptr;
  copies.reset();
  if (!quiet_) {
    std::printf(
        "imported %zu tracks (%.0f s of audio) in %.1f s, %zu already in the catalogue, %zu "
        "failed\n",
        report.imported, report.audioSeconds, report.seconds, report.skipped, report.failed);
  }
  // Runs even when some files failed, so those that were imported are indexed all the same.
  IndexCatalogue(*store, IndexDirectory(db_, indexDir_), false, quiet_);
  // Files skipped because the catalogue holds them already do not count as failures.
  return report.failed == 0 ? 0 : 1;
}

int ImportCommands::Reindex() {
  const std::string directory = IndexDirectory(db_, indexDir_);
  // Import carries on without an index folder, but a rebuild would have nothing to write. The
  // check comes before the catalogue is opened.
  if (directory.empty()) {
    throw NodeError(NodeErrorCode::kNoIndexDirectory, "no index directory: give --index-dir");
  }
  std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db_, OpenMode::kExisting);
  IndexCatalogue(*store, directory, true, false);
  return 0;
}

int ImportCommands::Split() {
  std::vector<ShardId> shards;
  for (const std::string& text : shards_) shards.push_back(ParseShardId(text));
  const auto started = std::chrono::steady_clock::now();
  // ShardSet refuses an empty list, so no --shard at all needs the default set, the whole
  // catalogue. Splitting 0/4 gives 0/8 and 4/8: song 8 goes to the first (8 mod 8 = 0), song 12 to
  // the second (12 mod 8 = 4), and both were in shard 0 of 4.
  const IndexSplit split = SplitIndex(db_, shards.empty() ? ShardSet() : ShardSet(shards));
  std::printf("split %s into %s (%zu fingerprint arrays) and %s (%zu) in %.1f s\n",
              split.from.c_str(), split.into[0].c_str(), split.arrays[0], split.into[1].c_str(),
              split.arrays[1],
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return 0;
}

}  // namespace klyra::server
