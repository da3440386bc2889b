// A portable dump of a whole catalogue, for backups and for moving between
// SQLite and PostgreSQL. In: a store (and, to read, a dump); out: JSON lines:
// a header, then client ids, songs, albums, album places and recordings
// (fingerprints in base64), ids kept, so that clients keep their song ids.
// Texts that are valid UTF-8 are JSON strings, other 8-bit texts objects
// {"base64": ...}, so every byte comes back. One dump of a catalogue is the
// same text whatever the backend. Failures raise ImportError.
#pragma once

#include <istream>
#include <ostream>

#include "server/catalogue/catalogue_store.h"

namespace klyra::server {

struct DumpCounts {
  size_t songs = 0;
  size_t recordings = 0;
};

// Writes every entry of store to out.
DumpCounts WriteCatalogueDump(CatalogueStore& store, std::ostream& out);

// Stores every entry of the dump in store, which must be empty, in one
// transaction: a dump that fails to read leaves the catalogue empty.
DumpCounts ReadCatalogueDump(std::istream& in, CatalogueStore& store);

}  // namespace klyra::server
