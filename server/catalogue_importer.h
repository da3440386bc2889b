// Importing audio files into the catalogue. In: audio files (AudioFilesIn of
// audio_file.h finds them in folders); out: one recording per file in the
// store, with tags from the file or its name, fingerprinted at kPhases frame
// phases. Files are decoded in parallel, stored one by one.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "server/catalogue/catalogue_store.h"

namespace klyra::server {

// Title and artist from a file name "Artist - Title.ext", or the stem alone
// as title.
void TagsFromFileName(const std::string& path, CatalogueSong& song);

// Decodes and fingerprints one file. Raises std::runtime_error for files that
// cannot be decoded or whose rate the extractor does not serve.
NewRecording FingerprintFile(const std::string& path, bool tagsFromFileName);

struct ImportReport {
  size_t imported = 0;
  size_t failed = 0;
  double seconds = 0.0;
  double audioSeconds = 0.0;
};

// Imports files with threads workers (0: one per core); progress and
// per-file failures go to log.
ImportReport ImportFiles(CatalogueStore& store, const std::vector<std::string>& files,
                         bool tagsFromFileName, unsigned threads, std::ostream& log);

}  // namespace klyra::server
