// The PostgreSQL backend of CatalogueStore, for several nodes sharing one
// catalogue: a pool of connections, every write one transaction, the schema
// migrated at open. Song records are cached, so identifications need no
// round trip to the database.
#include <mutex>
#include <unordered_map>

#include "server/catalogue/catalogue_store.h"
#include "server/catalogue/postgres_pool.h"
#include "server/catalogue/postgres_schema.h"

namespace klyra::server {
namespace {

constexpr const char* kSongColumns = "s.id, s.title, s.artist, s.genre, s.isrc, s.duration_ms";

CatalogueSong ReadSong(const PgResult& rows, int row, int first) {
  CatalogueSong song;
  song.id = rows.Int(row, first);
  song.title = rows.Text(row, first + 1);
  song.artist = rows.Text(row, first + 2);
  song.genre = rows.Text(row, first + 3);
  song.isrc = rows.Text(row, first + 4);
  song.durationMs = static_cast<int32_t>(rows.Int(row, first + 5));
  return song;
}

constexpr const char* kAlbumColumns =
    "a.id, a.title, a.artist, a.ean, a.street_date, a.country, a.album_type";

AlbumRecord ReadAlbum(const PgResult& rows, int row) {
  AlbumRecord album;
  album.id = rows.Int(row, 0);
  album.title = rows.Text(row, 1);
  album.artist = rows.Text(row, 2);
  album.ean = rows.Text(row, 3);
  album.streetDate = rows.Text(row, 4);
  album.country = rows.Text(row, 5);
  album.albumType = rows.Text(row, 6);
  return album;
}

std::string Select(const char* columns, const char* rest) {
  return std::string("SELECT ") + columns + rest;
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
      return connection.Exec(Select(kSongColumns, " FROM songs s WHERE s.id = $1").c_str(),
                             PgParams().Add(songId));
    });
    if (rows.Rows() == 0) return std::nullopt;
    CatalogueSong song = ReadSong(rows, 0, 0);
    songs_.Keep(song);
    return song;
  }

  int32_t RecordingCount(int64_t songId) override {
    return static_cast<int32_t>(
        Count("SELECT COUNT(*) FROM recordings WHERE song_id = $1", songId));
  }

  std::vector<AlbumRecord> AlbumsOfSong(int64_t songId) override {
    const PgResult rows = pool_.Read([&](PgConnection& connection) {
      return connection.Exec(Select(kAlbumColumns,
                                    ", t.media_index, t.track_number FROM albums a"
                                    " JOIN album_tracks t ON t.album_id = a.id"
                                    " WHERE t.song_id = $1 ORDER BY a.id")
                                 .c_str(),
                             PgParams().Add(songId));
    });
    std::vector<AlbumRecord> albums;
    for (int row = 0; row < rows.Rows(); ++row) {
      AlbumRecord album = ReadAlbum(rows, row);
      album.mediaIndex = static_cast<int32_t>(rows.Int(row, 7));
      album.trackNumber = static_cast<int32_t>(rows.Int(row, 8));
      albums.push_back(std::move(album));
    }
    return albums;
  }

  std::optional<AlbumRecord> FindAlbum(int64_t albumId) override {
    const PgResult rows = pool_.Read([&](PgConnection& connection) {
      return connection.Exec(Select(kAlbumColumns, " FROM albums a WHERE a.id = $1").c_str(),
                             PgParams().Add(albumId));
    });
    if (rows.Rows() == 0) return std::nullopt;
    return ReadAlbum(rows, 0);
  }

  std::vector<AlbumTrack> TracksOfAlbum(int64_t albumId) override {
    const PgResult rows = pool_.Read([&](PgConnection& connection) {
      return connection.Exec(Select(kSongColumns,
                                    ", t.track_number, t.media_index FROM songs s"
                                    " JOIN album_tracks t ON t.song_id = s.id"
                                    " WHERE t.album_id = $1"
                                    " ORDER BY t.media_index, t.track_number, s.id")
                                 .c_str(),
                             PgParams().Add(albumId));
    });
    std::vector<AlbumTrack> tracks;
    for (int row = 0; row < rows.Rows(); ++row) {
      tracks.push_back(AlbumTrack{ReadSong(rows, row, 0), static_cast<int32_t>(rows.Int(row, 6)),
                                  static_cast<int32_t>(rows.Int(row, 7))});
    }
    return tracks;
  }

  int64_t ForEachRecordingAfter(
      int64_t after, size_t limit,
      const std::function<void(const RecordingFingerprints&)>& visit) override {
    const PgResult rows = pool_.Read([&](PgConnection& connection) {
      return connection.Exec(
          "SELECT r.id, r.song_id, r.ordinal, f.frames FROM recordings r"
          " JOIN fingerprints f ON f.recording_id = r.id"
          " WHERE r.id IN (SELECT id FROM recordings WHERE id > $1 ORDER BY id LIMIT $2)"
          " ORDER BY r.id, f.phase",
          PgParams().Add(after).Add(static_cast<int64_t>(limit)));
    });
    RecordingFingerprints current;
    for (int row = 0; row < rows.Rows(); ++row) {
      const int64_t recordingId = rows.Int(row, 0);
      if (recordingId != current.recordingId && !current.phases.empty()) {
        visit(current);
        current.phases.clear();
      }
      current.recordingId = recordingId;
      current.songId = rows.Int(row, 1);
      current.ordinal = static_cast<int32_t>(rows.Int(row, 2));
      current.phases.push_back(rows.Bytes(row, 3));
    }
    if (current.phases.empty()) return after;
    visit(current);
    return current.recordingId;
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
    const PgResult rows = pool_.Read([](PgConnection& connection) {
      return connection.Exec(
          Select(kSongColumns,
                 ", (SELECT COUNT(*) FROM recordings r WHERE r.song_id = s.id),"
                 " (SELECT a.title FROM albums a JOIN album_tracks t ON t.album_id = a.id"
                 " WHERE t.song_id = s.id ORDER BY a.id LIMIT 1)"
                 " FROM songs s ORDER BY s.id")
              .c_str());
    });
    std::vector<SongListing> songs;
    for (int row = 0; row < rows.Rows(); ++row) {
      songs.push_back(SongListing{ReadSong(rows, row, 0), static_cast<int32_t>(rows.Int(row, 6)),
                                  rows.Text(row, 7)});
    }
    return songs;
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
