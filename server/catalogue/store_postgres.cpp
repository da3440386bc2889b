// The PostgreSQL backend of CatalogueStore, for several nodes sharing one
// catalogue: a pool of connections, every write one transaction, the schema
// migrated at open. Song records are cached, so identifications need no
// round trip to the database.
#include <mutex>
#include <unordered_map>

#include "server/catalogue/catalogue_rows.h"
#include "server/catalogue/catalogue_store.h"
#include "server/catalogue/postgres_pool.h"
#include "server/catalogue/postgres_schema.h"

namespace klyra::server {
namespace {

// One row of a result, read through CatalogueRow.
class PgRow final : public CatalogueRow {
 public:
  PgRow(const PgResult& rows, int row) : rows_(rows), row_(row) {}
  int64_t Int(int column) const override { return rows_.Int(row_, column); }
  std::optional<std::string> Text(int column) const override { return rows_.Text(row_, column); }
  std::vector<uint8_t> Bytes(int column) const override { return rows_.Bytes(row_, column); }

 private:
  const PgResult& rows_;
  int row_;
};

// Every row of a result read into a record.
template <typename Record>
std::vector<Record> ReadRows(const PgResult& rows, Record (*read)(const CatalogueRow&)) {
  std::vector<Record> records;
  records.reserve(static_cast<size_t>(rows.Rows()));
  for (int row = 0; row < rows.Rows(); ++row) records.push_back(read(PgRow(rows, row)));
  return records;
}

// Songs are never changed once stored, so a song read once can be served
// from memory for good. Bounded: emptied when full.
class SongCache {
 public:
  std::optional<CatalogueSong> Find(int64_t songId) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = songs_.find(songId);
    if (found == songs_.end()) return std::nullopt;
    return found->second;
  }
  void Keep(const CatalogueSong& song) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (songs_.size() >= kMaxSongs) songs_.clear();
    songs_.emplace(song.id, song);
  }

 private:
  static constexpr size_t kMaxSongs = size_t{1} << 18;
  std::mutex mutex_;
  std::unordered_map<int64_t, CatalogueSong> songs_;
};

class PostgresStore : public CatalogueStore {
 public:
  PostgresStore(const std::string& uri, size_t connections) : pool_(uri, connections) {
    pool_.Write([](PgConnection& connection) { return MigrateCatalogue(connection); });
  }

  RecordingFingerprints AddRecording(const NewRecording& recording) override {
    return pool_.Write([&](PgConnection& connection) {
      // First: the counter's row lock orders this write after every other
      // one still open, which also keeps song and album lookups race-free.
      const int64_t recordingId =
          connection.Exec("UPDATE recording_counter SET last_id = last_id + 1 RETURNING last_id")
              .Int(0, 0);
      const int64_t songId = SongFor(connection, recording.song);
      const auto ordinal = static_cast<int32_t>(
          connection
              .Exec("SELECT COUNT(*) FROM recordings WHERE song_id = $1", PgParams().Add(songId))
              .Int(0, 0) +
          1);
      connection.Exec(
          "INSERT INTO recordings(id, song_id, ordinal, source) VALUES($1, $2, $3, $4)",
          PgParams().Add(recordingId).Add(songId).Add(int64_t{ordinal}).Add(recording.source));
      for (size_t phase = 0; phase < recording.phases.size(); ++phase) {
        connection.Exec("INSERT INTO fingerprints(recording_id, phase, frames) VALUES($1, $2, $3)",
                        PgParams()
                            .Add(recordingId)
                            .Add(static_cast<int64_t>(phase))
                            .AddBytes(recording.phases[phase]));
      }
      if (recording.album) PlaceOnAlbum(connection, songId, recording);
      return RecordingFingerprints{recordingId, songId, ordinal, recording.phases};
    });
  }

  std::optional<CatalogueSong> FindSong(int64_t songId) override {
    if (std::optional<CatalogueSong> cached = songs_.Find(songId)) return cached;
    const PgResult rows = pool_.Read([&](PgConnection& connection) {
      return connection.Exec(SongQuery(kPostgresMarks).c_str(), PgParams().Add(songId));
    });
    if (rows.Rows() == 0) return std::nullopt;
    CatalogueSong song = ReadSong(PgRow(rows, 0));
    songs_.Keep(song);
    return song;
  }

  int32_t RecordingCount(int64_t songId) override {
    return static_cast<int32_t>(
        Count("SELECT COUNT(*) FROM recordings WHERE song_id = $1", songId));
  }

  std::vector<AlbumRecord> AlbumsOfSong(int64_t songId) override {
    const PgResult rows = pool_.Read([&](PgConnection& connection) {
      return connection.Exec(AlbumsOfSongQuery(kPostgresMarks).c_str(), PgParams().Add(songId));
    });
    return ReadRows(rows, &ReadAlbumOfSong);
  }

  std::optional<AlbumRecord> FindAlbum(int64_t albumId) override {
    const PgResult rows = pool_.Read([&](PgConnection& connection) {
      return connection.Exec(AlbumQuery(kPostgresMarks).c_str(), PgParams().Add(albumId));
    });
    if (rows.Rows() == 0) return std::nullopt;
    return ReadAlbum(PgRow(rows, 0));
  }

  std::vector<AlbumTrack> TracksOfAlbum(int64_t albumId) override {
    const PgResult rows = pool_.Read([&](PgConnection& connection) {
      return connection.Exec(TracksOfAlbumQuery(kPostgresMarks).c_str(), PgParams().Add(albumId));
    });
    return ReadRows(rows, &ReadAlbumTrack);
  }

  int64_t ForEachRecordingAfter(
      int64_t after, size_t limit,
      const std::function<void(const RecordingFingerprints&)>& visit) override {
    const PgResult rows = pool_.Read([&](PgConnection& connection) {
      return connection.Exec(RecordingsAfterQuery(kPostgresMarks).c_str(),
                             PgParams().Add(after).Add(static_cast<int64_t>(limit)));
    });
    RecordingCollector recordings(visit);
    for (int row = 0; row < rows.Rows(); ++row) recordings.Add(PgRow(rows, row));
    return recordings.Finish(after);
  }

  CatalogueStats Stats() override {
    const PgResult rows = pool_.Read([](PgConnection& connection) {
      return connection.Exec(
          "SELECT (SELECT COUNT(*) FROM songs), (SELECT COUNT(*) FROM recordings),"
          " (SELECT COUNT(*) FROM albums),"
          " (SELECT COALESCE(SUM(LENGTH(frames)), 0)::bigint FROM fingerprints WHERE phase = 0),"
          " (SELECT COALESCE(SUM(LENGTH(frames)), 0)::bigint FROM fingerprints)");
    });
    return CatalogueStats{rows.Int(0, 0), rows.Int(0, 1), rows.Int(0, 2),
                          rows.Int(0, 3) / kFingerprintBands, rows.Int(0, 4)};
  }

  std::vector<SongListing> ListSongs() override {
    const PgResult rows = pool_.Read(
        [](PgConnection& connection) { return connection.Exec(SongListingQuery().c_str()); });
    return ReadRows(rows, &ReadSongListing);
  }

 private:
  int64_t Count(const char* sql, int64_t id) {
    return pool_.Read([&](PgConnection& connection) {
      return connection.Exec(sql, PgParams().Add(id)).Int(0, 0);
    });
  }

  // The song the recording joins: same title and artist, or a new one.
  static int64_t SongFor(PgConnection& connection, const CatalogueSong& song) {
    if (song.title) {
      const PgResult found = connection.Exec(
          "SELECT id FROM songs WHERE title = $1 AND artist IS NOT DISTINCT FROM $2::bytea"
          " ORDER BY id LIMIT 1",
          PgParams().Add(song.title).Add(song.artist));
      if (found.Rows() > 0) return found.Int(0, 0);
    }
    return connection
        .Exec(
            "INSERT INTO songs(title, artist, genre, isrc, duration_ms)"
            " VALUES($1, $2, $3, $4, $5) RETURNING id",
            PgParams()
                .Add(song.title)
                .Add(song.artist)
                .Add(song.genre)
                .Add(song.isrc)
                .Add(int64_t{song.durationMs}))
        .Int(0, 0);
  }

  static void PlaceOnAlbum(PgConnection& connection, int64_t songId,
                           const NewRecording& recording) {
    const std::optional<std::string>& artist =
        recording.albumArtist ? recording.albumArtist : recording.song.artist;
    const PgResult found = connection.Exec(
        "SELECT id FROM albums WHERE title = $1 AND artist IS NOT DISTINCT FROM $2::bytea"
        " ORDER BY id LIMIT 1",
        PgParams().Add(recording.album).Add(artist));
    const int64_t albumId =
        found.Rows() > 0
            ? found.Int(0, 0)
            : connection
                  .Exec(
                      "INSERT INTO albums(title, artist, street_date) VALUES($1, $2, $3)"
                      " RETURNING id",
                      PgParams().Add(recording.album).Add(artist).Add(recording.releaseDate))
                  .Int(0, 0);
    connection.Exec(
        "INSERT INTO album_tracks(album_id, song_id, media_index, track_number)"
        " VALUES($1, $2, $3, $4) ON CONFLICT(album_id, song_id) DO UPDATE"
        " SET media_index = EXCLUDED.media_index, track_number = EXCLUDED.track_number",
        PgParams()
            .Add(albumId)
            .Add(songId)
            .Add(int64_t{recording.mediaIndex})
            .Add(int64_t{recording.trackNumber}));
  }

  PgPool pool_;
  SongCache songs_;
};

}  // namespace

std::unique_ptr<CatalogueStore> OpenPostgresStore(const std::string& uri, size_t connections) {
  return std::make_unique<PostgresStore>(uri, connections);
}

}  // namespace klyra::server
