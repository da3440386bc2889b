// The SQLite backend of CatalogueStore: one database file, one connection
// guarded by a mutex, every write in an immediate transaction.
#include <sqlite3.h>

#include <mutex>

#include "server/catalogue/catalogue_rows.h"
#include "server/catalogue/catalogue_store.h"

namespace klyra::server {
namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS songs(
  id INTEGER PRIMARY KEY, title TEXT, artist TEXT, genre TEXT, isrc TEXT,
  duration_ms INTEGER NOT NULL DEFAULT -1);
CREATE INDEX IF NOT EXISTS songs_by_name ON songs(title, artist);
CREATE TABLE IF NOT EXISTS recordings(
  id INTEGER PRIMARY KEY, song_id INTEGER NOT NULL REFERENCES songs(id),
  ordinal INTEGER NOT NULL, source TEXT);
CREATE INDEX IF NOT EXISTS recordings_by_song ON recordings(song_id);
CREATE TABLE IF NOT EXISTS fingerprints(
  recording_id INTEGER NOT NULL REFERENCES recordings(id), phase INTEGER NOT NULL,
  frames BLOB NOT NULL, PRIMARY KEY(recording_id, phase));
CREATE TABLE IF NOT EXISTS albums(
  id INTEGER PRIMARY KEY, title TEXT, artist TEXT, ean TEXT, street_date TEXT,
  country TEXT, album_type TEXT);
CREATE INDEX IF NOT EXISTS albums_by_name ON albums(title, artist);
CREATE TABLE IF NOT EXISTS album_tracks(
  album_id INTEGER NOT NULL REFERENCES albums(id), song_id INTEGER NOT NULL REFERENCES songs(id),
  media_index INTEGER NOT NULL DEFAULT -1, track_number INTEGER NOT NULL DEFAULT -1,
  PRIMARY KEY(album_id, song_id));
CREATE INDEX IF NOT EXISTS album_tracks_by_song ON album_tracks(song_id);
)sql";

// A prepared statement, finalised on destruction, and its current row. Bind
// indexes count from 1, column indexes from 0, as SQLite counts them.
class Statement final : public CatalogueRow {
 public:
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      Fail("prepare");
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(statement_, index, value), "bind");
    return *this;
  }
  Statement& Bind(int index, const std::optional<std::string>& text) {
    Check(text ? sqlite3_bind_text(statement_, index, text->data(), static_cast<int>(text->size()),
                                   SQLITE_TRANSIENT)
               : sqlite3_bind_null(statement_, index),
          "bind");
    return *this;
  }
  Statement& BindBlob(int index, const std::vector<uint8_t>& bytes) {
    Check(sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT),
          "bind");
    return *this;
  }

  // Advances to the next row; false when there is none.
  bool Step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail("step");
    return false;
  }
  void Run() {
    while (Step()) {
    }
  }
  // Ready for another run with new bindings.
  void Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }

  int64_t Int(int column) const override { return sqlite3_column_int64(statement_, column); }
  std::optional<std::string> Text(int column) const override {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text == nullptr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
  }
  std::vector<uint8_t> Bytes(int column) const override {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
    return std::vector<uint8_t>(bytes, bytes + sqlite3_column_bytes(statement_, column));
  }

 private:
  void Check(int rc, const char* what) {
    if (rc != SQLITE_OK) Fail(what);
  }
  [[noreturn]] void Fail(const char* what) {
    throw StoreError(std::string("catalogue ") + what + " failed: " + sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

void Execute(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message != nullptr ? message : "unknown error";
    sqlite3_free(message);
    throw StoreError(std::string("catalogue statement failed: ") + text);
  }
}

// BEGIN IMMEDIATE on construction; rolled back unless Commit ran.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { Execute(db_, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!committed_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    Execute(db_, "COMMIT");
    committed_ = true;
  }

 private:
  sqlite3* db_;
  bool committed_ = false;
};

class SqliteStore : public CatalogueStore {
 public:
  explicit SqliteStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("cannot open catalogue " + path + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    try {
      // WAL keeps readers and the one writer apart; FULL syncs the log at
      // every commit, so an acknowledged upload is on disk before the answer.
      Execute(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
      Execute(db_, kSchema);
    } catch (...) {
      sqlite3_close(db_);
      throw;
    }
  }
  ~SqliteStore() override { sqlite3_close(db_); }

  RecordingFingerprints AddRecording(const NewRecording& recording) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Transaction transaction(db_);
    const int64_t songId = SongFor(recording.song);
    Statement count(db_, "SELECT COUNT(*) FROM recordings WHERE song_id = ?");
    count.Bind(1, songId).Step();
    const auto ordinal = static_cast<int32_t>(count.Int(0) + 1);

    Statement insert(db_, "INSERT INTO recordings(song_id, ordinal, source) VALUES(?, ?, ?)");
    insert.Bind(1, songId).Bind(2, ordinal).Bind(3, recording.source).Run();
    const int64_t recordingId = sqlite3_last_insert_rowid(db_);

    Statement frames(db_, "INSERT INTO fingerprints(recording_id, phase, frames) VALUES(?, ?, ?)");
    for (size_t phase = 0; phase < recording.phases.size(); ++phase) {
      frames.Bind(1, recordingId).Bind(2, static_cast<int64_t>(phase));
      frames.BindBlob(3, recording.phases[phase]).Run();
      frames.Reset();
    }
    if (recording.album) PlaceOnAlbum(songId, recording);
    transaction.Commit();
    return RecordingFingerprints{recordingId, songId, ordinal, recording.phases};
  }

  std::optional<CatalogueSong> FindSong(int64_t songId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement query(db_, SongQuery(kSqliteMarks));
    if (!query.Bind(1, songId).Step()) return std::nullopt;
    return ReadSong(query);
  }

  int32_t RecordingCount(int64_t songId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement query(db_, "SELECT COUNT(*) FROM recordings WHERE song_id = ?");
    query.Bind(1, songId).Step();
    return static_cast<int32_t>(query.Int(0));
  }

  std::vector<AlbumRecord> AlbumsOfSong(int64_t songId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement query(db_, AlbumsOfSongQuery(kSqliteMarks));
    query.Bind(1, songId);
    std::vector<AlbumRecord> albums;
    while (query.Step()) albums.push_back(ReadAlbumOfSong(query));
    return albums;
  }

  std::optional<AlbumRecord> FindAlbum(int64_t albumId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement query(db_, AlbumQuery(kSqliteMarks));
    if (!query.Bind(1, albumId).Step()) return std::nullopt;
    return ReadAlbum(query);
  }

  std::vector<AlbumTrack> TracksOfAlbum(int64_t albumId) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement query(db_, TracksOfAlbumQuery(kSqliteMarks));
    query.Bind(1, albumId);
    std::vector<AlbumTrack> tracks;
    while (query.Step()) tracks.push_back(ReadAlbumTrack(query));
    return tracks;
  }

  int64_t ForEachRecordingAfter(
      int64_t after, size_t limit,
      const std::function<void(const RecordingFingerprints&)>& visit) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Writes are serialised (BEGIN IMMEDIATE), so rowids grow in commit order.
    Statement query(db_, RecordingsAfterQuery(kSqliteMarks));
    query.Bind(1, after).Bind(2, static_cast<int64_t>(limit));
    RecordingCollector recordings(visit);
    while (query.Step()) recordings.Add(query);
    return recordings.Finish(after);
  }

  CatalogueStats Stats() override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement query(db_,
                    "SELECT (SELECT COUNT(*) FROM songs), (SELECT COUNT(*) FROM recordings),"
                    " (SELECT COUNT(*) FROM albums),"
                    " (SELECT COALESCE(SUM(LENGTH(frames)), 0) FROM fingerprints WHERE phase = 0),"
                    " (SELECT COALESCE(SUM(LENGTH(frames)), 0) FROM fingerprints)");
    query.Step();
    return CatalogueStats{query.Int(0), query.Int(1), query.Int(2),
                          query.Int(3) / kFingerprintBands, query.Int(4)};
  }

  std::vector<SongListing> ListSongs() override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement query(db_, SongListingQuery());
    std::vector<SongListing> songs;
    while (query.Step()) songs.push_back(ReadSongListing(query));
    return songs;
  }

 private:
  // The song the recording joins: same title and artist, or a new one.
  int64_t SongFor(const CatalogueSong& song) {
    if (song.title) {
      Statement find(db_,
                     "SELECT id FROM songs WHERE title = ? AND artist IS ? ORDER BY id LIMIT 1");
      if (find.Bind(1, song.title).Bind(2, song.artist).Step()) return find.Int(0);
    }
    Statement insert(
        db_, "INSERT INTO songs(title, artist, genre, isrc, duration_ms) VALUES(?, ?, ?, ?, ?)");
    insert.Bind(1, song.title).Bind(2, song.artist).Bind(3, song.genre).Bind(4, song.isrc);
    insert.Bind(5, song.durationMs).Run();
    return sqlite3_last_insert_rowid(db_);
  }

  void PlaceOnAlbum(int64_t songId, const NewRecording& recording) {
    const std::optional<std::string>& artist =
        recording.albumArtist ? recording.albumArtist : recording.song.artist;
    int64_t albumId = 0;
    Statement find(db_,
                   "SELECT id FROM albums WHERE title = ? AND artist IS ? ORDER BY id LIMIT 1");
    if (find.Bind(1, recording.album).Bind(2, artist).Step()) {
      albumId = find.Int(0);
    } else {
      Statement insert(db_, "INSERT INTO albums(title, artist, street_date) VALUES(?, ?, ?)");
      insert.Bind(1, recording.album).Bind(2, artist).Bind(3, recording.releaseDate).Run();
      albumId = sqlite3_last_insert_rowid(db_);
    }
    Statement place(
        db_,
        "INSERT OR REPLACE INTO album_tracks(album_id, song_id, media_index, track_number)"
        " VALUES(?, ?, ?, ?)");
    place.Bind(1, albumId).Bind(2, songId).Bind(3, recording.mediaIndex);
    place.Bind(4, recording.trackNumber).Run();
  }

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<CatalogueStore> OpenSqliteStore(const std::string& path) {
  return std::make_unique<SqliteStore>(path);
}

}  // namespace klyra::server
