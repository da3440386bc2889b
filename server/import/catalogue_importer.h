// Importing audio files into the catalogue. In: audio files (AudioFilesIn of
// audio_file.h finds them in folders); out: one recording per file in the
// store, with tags from the file or its name (an album grouped by its album
// artist tag when the file has one), fingerprinted at kPhases frame
// phases, and the hash of the file's bytes, by which a file already stored
// is skipped (and, when asked, a file whose fingerprint matches a stored
// recording's). Files are decoded in parallel, stored one by one, each in its
// own transaction: an import stopped at any point leaves whole songs only,
// and running it again adds the rest.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "server/catalogue/catalogue_store.h"
#include "server/match/matcher.h"

namespace klyra::server {

// Title and artist from a file name "Artist - Title.ext", or the stem alone
// as title.
void TagsFromFileName(const std::string& path, CatalogueSong& song);

// The duration of frames sample frames at rate in milliseconds. Raises
// ImportError naming path when it does not fit the catalogue's 32-bit
// durations (24.8 days).
int32_t CatalogueDurationMs(int64_t frames, uint32_t rate, const std::string& path);

// The hash of a file's bytes as text ("xxh3-128:" and 32 hex digits).
// Raises ImportError naming the file when it cannot be read.
std::string FileContentHash(const std::string& path);

// Decodes and fingerprints one file. Raises ImportError naming the
// file for files that cannot be decoded, whose rate the extractor does not
// serve or whose duration does not fit.
NewRecording FingerprintFile(const std::string& path, bool tagsFromFileName);

struct ImportOptions {
  bool tagsFromFileName = false;
  unsigned threads = 0;  // decoding workers; 0: one per core
  bool force = false;    // add files whose content is stored already
  // The stored recordings, searched for a copy of each file's first frames
  // (a re-encode has other bytes but the same fingerprint): a copy is
  // skipped and named, unless force. Recordings this run stores are added.
  // Null: no such check. Must outlive ImportFiles.
  Matcher* copies = nullptr;
  // Draw the progress bar, redrawn in place: for a terminal only.
  bool progressBar = false;
};

struct ImportReport {
  size_t imported = 0;
  size_t skipped = 0;  // content or a copy of it stored already
  size_t failed = 0;
  double seconds = 0.0;
  double audioSeconds = 0.0;
};

// Imports files; a line per failed file ("path: why") and, when asked,
// the progress bar go to log.
ImportReport ImportFiles(CatalogueStore& store, const std::vector<std::string>& files,
                         const ImportOptions& options, std::ostream& log);

}  // namespace klyra::server
