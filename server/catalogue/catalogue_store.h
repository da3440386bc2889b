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

// Fills an empty catalogue from a dump, ids kept (see CatalogueStore::Restore).
// Songs come before their recordings and album places, albums before theirs.
class CatalogueRestore {
 public:
  virtual void AddClient(const ClientRecord& client) = 0;
  virtual void AddSong(const CatalogueSong& song) = 0;
  virtual void AddAlbum(const AlbumRecord& album) = 0;
  virtual void AddTrack(int64_t albumId, const AlbumTrack& track) = 0;
  virtual void AddRecording(const StoredRecording& recording) = 0;

 protected:
  ~CatalogueRestore() = default;
};

// How a command opens a catalogue. kReadOnly never writes (list, stats,
// export); kExisting writes to a catalogue that must exist; kCreate makes it
// when missing. An existing SQLite file opened for writing must pass
// PRAGMA quick_check first.
enum class OpenMode { kReadOnly, kExisting, kCreate };

class CatalogueStore {
 public:
  virtual ~CatalogueStore() = default;

  // Adds a recording of recording.song.uploader. It joins the song of the
  // same uploader, title and artist when the recording has a title and such
  // a song exists, else starts a new song of that uploader; with an album
  // title it joins (or creates) that uploader's album of the same album
  // artist and places the song on it. Returns the stored recording.
  virtual RecordingFingerprints AddRecording(const NewRecording& recording) = 0;
  // Whether a recording with this content hash is stored.
  virtual bool HasContent(const std::string& contentHash) = 0;
  // Removes a song with its recordings and album places, and albums left
  // empty; false for an unknown song.
  virtual bool RemoveSong(int64_t songId) = 0;
  // Replaces the title and the artist of a song where given; false for an
  // unknown song.
  virtual bool RetagSong(int64_t songId, const std::optional<std::string>& title,
                         const std::optional<std::string>& artist) = 0;

  // Adds a client id or replaces its rights.
  virtual void SetClient(const ClientRecord& client) = 0;
  // False when the id was not listed.
  virtual bool RemoveClient(const std::string& clientId) = 0;
  virtual std::optional<ClientRecord> FindClient(const std::string& clientId) = 0;
  // Every listed client id, in id order.
  virtual std::vector<ClientRecord> ListClients() = 0;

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
  // id it saw misses no recording, whoever stored it. The backends give only
  // the recordings with provenance; this hands on their fingerprints.
  virtual int64_t ForEachRecordingAfter(
      int64_t after, size_t limit, const std::function<void(const RecordingFingerprints&)>& visit);
  // The same for the recordings of the songs of shards only, which the
  // backends select in the database, so that a node of one shard in N
  // reads about 1/N of the fingerprints. Returns the id read through: no
  // recording of those songs lies between after and it beyond those
  // visited (after when there was none).
  virtual int64_t ForEachRecordingOfShardsAfter(
      int64_t after, size_t limit, const SongShards& shards,
      const std::function<void(const RecordingFingerprints&)>& visit);
  // The same with each recording's provenance.
  virtual int64_t ForEachStoredRecordingAfter(
      int64_t after, size_t limit, const std::function<void(const StoredRecording&)>& visit) = 0;

  // Calls visit for at most limit changes (removals, retags) whose id is
  // above after, in id order; returns the last visited id (after when
  // none). A store that keeps no change order (SQLite: one node per file)
  // visits none.
  virtual int64_t ForEachChangeAfter(int64_t after, size_t limit,
                                     const std::function<void(const CatalogueChange&)>& visit);
  // The id of the last change stored (0: none): where a starting node,
  // which reads the catalogue as it is, begins to follow.
  virtual int64_t LastChange() { return 0; }

  virtual CatalogueStats Stats() = 0;
  virtual std::vector<SongListing> ListSongs() = 0;
  // Every album, in id order.
  virtual std::vector<AlbumRecord> ListAlbums() = 0;

  // Runs fill with a writer inside one transaction on an empty catalogue
  // (no song, recording or client): all of it is stored or, when fill
  // raises, none. Raises StoreError for a catalogue that is not empty.
  virtual void Restore(const std::function<void(CatalogueRestore&)>& fill) = 0;
};

// The embedded default: one SQLite file at path, in WAL mode with full
// synchronisation so that an acknowledged write survives a crash of the
// process. Every error names the file.
std::unique_ptr<CatalogueStore> OpenSqliteStore(const std::string& path,
                                                OpenMode mode = OpenMode::kCreate);

// The shared backend for several nodes: the PostgreSQL database that uri
// names ("postgresql://..." or libpq's key=value form), at most connections
// connections held at once. Its schema is created or migrated at open,
// except in kReadOnly, which needs the schema at this program's version.
std::unique_ptr<CatalogueStore> OpenPostgresStore(const std::string& uri, size_t connections = 16,
                                                  OpenMode mode = OpenMode::kCreate);

// Whether location is a PostgreSQL URI ("postgresql://" or "postgres://").
bool IsPostgresLocation(const std::string& location);

// PostgreSQL for a "postgresql://" or "postgres://" URI, else the SQLite file
// at that path.
std::unique_ptr<CatalogueStore> OpenCatalogueStore(const std::string& location,
                                                   OpenMode mode = OpenMode::kCreate);

// The location for messages: a URI's password replaced by "***".
std::string ShownLocation(const std::string& location);

}  // namespace klyra::server
