// The catalogue's storage, behind one small backend-neutral interface: songs,
// their recordings' fingerprints, albums and their tracks. In: records of
// catalogue_records.h; out: the same. Each write is one transaction that is
// durable when the call returns. Implementations are safe to call from
// several threads. Failures raise StoreError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/catalogue/catalogue_records.h"

namespace klyra::server {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CatalogueStore {
 public:
  virtual ~CatalogueStore() = default;

  // Adds a recording. It joins the song with the same title and artist when
  // the recording has a title and such a song exists, else starts a new song;
  // with an album title it joins (or creates) that album of the same artist
  // and places the song on it. Returns the stored recording.
  virtual RecordingFingerprints AddRecording(const NewRecording& recording) = 0;

  virtual std::optional<CatalogueSong> FindSong(int64_t songId) = 0;
  // The number of recordings of a song (0 for an unknown song).
  virtual int32_t RecordingCount(int64_t songId) = 0;
  // The albums holding the song, each with the song's track number and medium.
  virtual std::vector<AlbumRecord> AlbumsOfSong(int64_t songId) = 0;
  virtual std::optional<AlbumRecord> FindAlbum(int64_t albumId) = 0;
  // The album's songs in medium and track order.
  virtual std::vector<AlbumTrack> TracksOfAlbum(int64_t albumId) = 0;

  // Calls visit for at most limit recordings whose id is above after (0:
  // from the first), in id order; returns the last visited id (after when
  // none). Ids grow in commit order, so a reader that goes on from the last
  // id it saw misses no recording, whoever stored it.
  virtual int64_t ForEachRecordingAfter(
      int64_t after, size_t limit,
      const std::function<void(const RecordingFingerprints&)>& visit) = 0;

  virtual CatalogueStats Stats() = 0;
  virtual std::vector<SongListing> ListSongs() = 0;
};

// The embedded default: one SQLite file at path (created when missing), in
// WAL mode with full synchronisation so that an acknowledged write survives a
// crash of the process.
std::unique_ptr<CatalogueStore> OpenSqliteStore(const std::string& path);

// The shared backend for several nodes: the PostgreSQL database that uri
// names ("postgresql://..." or libpq's key=value form), its schema created or
// migrated at open, at most connections connections held at once.
std::unique_ptr<CatalogueStore> OpenPostgresStore(const std::string& uri, size_t connections = 16);

// PostgreSQL for a "postgresql://" or "postgres://" URI, else the SQLite file
// at that path.
std::unique_ptr<CatalogueStore> OpenCatalogueStore(const std::string& location);

// The location for messages: a URI's password replaced by "***".
std::string ShownLocation(const std::string& location);

}  // namespace klyra::server
