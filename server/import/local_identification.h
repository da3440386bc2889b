// Identification without a server: an audio file matched in this process
// against a catalogue and its index, opened read-only beside any node that
// serves them. In: the catalogue (file or URI) and its index folder ("" for
// none); per file, its path. Out: the matches as a node answers them (best
// first, songs the catalogue no longer holds left out). The excerpt is the
// SDK's (its rule on the file's length) of the mean of the channels, as
// klyra sends by default. Opening raises StoreError or SegmentError;
// Identify raises ImportError for audio it cannot use. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/catalogue/catalogue_store.h"
#include "server/match/matcher.h"

namespace klyra::server {

struct LocalMatch {
  CatalogueSong song;
  int32_t ordinal = 1;
  int32_t confidence = 0;
  int32_t positionMs = 0;
};

class LocalIdentification {
 public:
  // Reads the index folder's segments and, into memory, the catalogue's
  // recordings the folder does not hold yet.
  LocalIdentification(const std::string& db, const std::string& indexDirectory);
  ~LocalIdentification();
  LocalIdentification(const LocalIdentification&) = delete;
  LocalIdentification& operator=(const LocalIdentification&) = delete;

  std::vector<LocalMatch> Identify(const std::string& path) const;

 private:
  std::unique_ptr<CatalogueStore> store_;
  std::unique_ptr<Matcher> matcher_;
};

}  // namespace klyra::server
