// The catalogue's reads, shared by both backends: the SELECT texts, which
// name the columns, and the readers that turn one result row into records.
// In: a backend's row behind CatalogueRow (valid during the call); out:
// records by value. The backends only bind parameters and step through rows.
// Stateless functions: any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/catalogue/catalogue_records.h"

namespace klyra::server {

// One result row as texts, numbers and bytes; columns count from 0.
class CatalogueRow {
 public:
  virtual int64_t Int(int column) const = 0;
  virtual std::optional<std::string> Text(int column) const = 0;
  virtual std::vector<uint8_t> Bytes(int column) const = 0;

 protected:
  ~CatalogueRow() = default;
};

// How a backend marks the first and second parameter of a statement.
struct ParameterMarks {
  const char* first;
  const char* second;
};
constexpr ParameterMarks kSqliteMarks{"?", "?"};
constexpr ParameterMarks kPostgresMarks{"$1", "$2"};

// One parameter, the song id; rows for ReadSong.
std::string SongQuery(const ParameterMarks& marks);
// One parameter, the song id; rows for ReadAlbumOfSong.
std::string AlbumsOfSongQuery(const ParameterMarks& marks);
// One parameter, the album id; rows for ReadAlbum.
std::string AlbumQuery(const ParameterMarks& marks);
// One parameter, the album id; rows for ReadAlbumTrack.
std::string TracksOfAlbumQuery(const ParameterMarks& marks);
// No parameter; rows for ReadSongListing.
std::string SongListingQuery();
// No parameter; rows for ReadAlbum.
std::string AlbumListingQuery();
// No parameter; rows for ReadClient.
constexpr const char* kClientListingQuery = "SELECT id, may_upload FROM clients ORDER BY id";
// Two parameters, the id after which to start and the number of recordings;
// rows for RecordingCollector.
std::string RecordingsAfterQuery(const ParameterMarks& marks);
// The same for the songs of shards only (their numbers written into the
// text: they are integers this program made).
std::string RecordingsOfShardsAfterQuery(const ParameterMarks& marks, const SongShards& shards);

CatalogueSong ReadSong(const CatalogueRow& row);
AlbumRecord ReadAlbum(const CatalogueRow& row);
AlbumRecord ReadAlbumOfSong(const CatalogueRow& row);
AlbumTrack ReadAlbumTrack(const CatalogueRow& row);
SongListing ReadSongListing(const CatalogueRow& row);
ClientRecord ReadClient(const CatalogueRow& row);

// Gathers the rows of RecordingsAfterQuery, one per phase in recording and
// phase order, into whole recordings and hands each to visit.
class RecordingCollector {
 public:
  explicit RecordingCollector(const std::function<void(const StoredRecording&)>& visit)
      : visit_(visit) {}

  void Add(const CatalogueRow& row);
  // Hands on the last recording; returns its id, after when there was none.
  int64_t Finish(int64_t after);

 private:
  const std::function<void(const StoredRecording&)>& visit_;
  StoredRecording current_;
};

}  // namespace klyra::server
