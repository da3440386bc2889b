// The catalogue's storage, behind one small backend-neutral interface: songs,
// their recordings' fingerprints, albums and their tracks. In: records of
// catalogue_records.h; out: the same. Each write is one transaction that is
// durable when the call returns. Implementations are safe to call from
// several threads. Failures raise StoreError.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/catalogue_records.h"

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

  virtual std::optional<SongRecord> FindSong(int64_t songId) = 0;
  // The number of recordings of a song (0 for an unknown song).
  virtual int32_t RecordingCount(int64_t songId) = 0;
  // The albums holding the song, each with the song's track number and medium.
  virtual std::vector<AlbumRecord> AlbumsOfSong(int64_t songId) = 0;
  virtual std::optional<AlbumRecord> FindAlbum(int64_t albumId) = 0;
  // The album's songs in medium and track order.
  virtual std::vector<AlbumTrack> TracksOfAlbum(int64_t albumId) = 0;

  // Calls visit once per stored recording, in insertion order.
  virtual void ForEachRecording(const std::function<void(const RecordingFingerprints&)>& visit) = 0;

  virtual CatalogueStats Stats() = 0;
  virtual std::vector<SongListing> ListSongs() = 0;
};

// The embedded default: one SQLite file at path (created when missing), in
// WAL mode with full synchronisation so that an acknowledged write survives a
// crash of the process.
std::unique_ptr<CatalogueStore> OpenSqliteStore(const std::string& path);

}  // namespace klyra::server
