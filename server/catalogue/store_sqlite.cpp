// The SQLite backend of CatalogueStore: one database file, one connection
// guarded by a mutex, every write in an immediate transaction.
#include <sqlite3.h>

#include <filesystem>

#include "base/mutex.h"
#include "server/catalogue/catalogue_rows.h"
#include "server/catalogue/catalogue_store.h"

namespace klyra::server {
namespace {

// Version 1: the tables as first released (files made then carry no
// version; IF NOT EXISTS lets this run over them).
constexpr const char* kVersion1 = R"sql(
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

// Version 2: who uploaded what, the content hash of imported files, the
// client ids' rights, and ids from counters so that an id freed by a removal
// is never handed out again (clients keep song ids).
constexpr const char* kVersion2 = R"sql(
ALTER TABLE songs ADD COLUMN uploader TEXT;
ALTER TABLE recordings ADD COLUMN uploader TEXT;
ALTER TABLE recordings ADD COLUMN content_hash TEXT;
ALTER TABLE albums ADD COLUMN uploader TEXT;
CREATE INDEX recordings_by_content ON recordings(content_hash);
CREATE TABLE clients(id TEXT PRIMARY KEY, may_upload INTEGER NOT NULL);
CREATE TABLE id_counters(name TEXT PRIMARY KEY, last_id INTEGER NOT NULL);
INSERT INTO id_counters SELECT 'songs', COALESCE(MAX(id), 0) FROM songs;
INSERT INTO id_counters SELECT 'recordings', COALESCE(MAX(id), 0) FROM recordings;
INSERT INTO id_counters SELECT 'albums', COALESCE(MAX(id), 0) FROM albums;
)sql";

// Migration n (from 1) brings the schema from version n - 1 to n; the
// version is the file's user_version.
constexpr const char* kMigrations[] = {kVersion1, kVersion2};
constexpr int kSchemaVersion = sizeof(kMigrations) / sizeof(kMigrations[0]);

// "catalogue PATH: what: SQLite's message".
StoreError Failure(sqlite3* db, const std::string& what) {
  const char* file = sqlite3_db_filename(db, "main");
  return StoreError("catalogue " + std::string(file != nullptr ? file : "?") + ": " + what + ": " +
                    sqlite3_errmsg(db));
}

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
  [[noreturn]] void Fail(const char* what) { throw Failure(db_, std::string(what) + " failed"); }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

void Execute(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw Failure(db, "statement failed");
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

int64_t SingleInt(sqlite3* db, const char* sql) {
  Statement query(db, sql);
  query.Step();
  return query.Int(0);
}

// path as the path of a file: URI, the characters the URI reads as
// delimiters or escapes percent-encoded.
std::string UriPath(const std::string& path) {
  std::string out;
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static const char kDigits[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      out += {'%', kDigits[byte >> 4], kDigits[byte & 0x0F]};
    } else {
      out += c;
    }
  }
  return out;
}

// Opens path in the mode's flags; raises StoreError naming the file.
sqlite3* OpenFile(const std::string& path, OpenMode mode) {
  if (mode != OpenMode::kCreate && !std::filesystem::exists(path)) {
    throw StoreError("catalogue " + path + " does not exist");
  }
  int flags = mode == OpenMode::kReadOnly ? SQLITE_OPEN_READONLY
              : mode == OpenMode::kCreate ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                          : SQLITE_OPEN_READWRITE;
  std::string name = path;
  // A read-only open of a WAL file makes its -shm (and -wal) files, and
  // fails where the folder is not writable. Without a -wal file no writer
  // has anything uncommitted to the main file, which is then read as
  // immutable: no lock, no file made. With one (a node is serving), the
  // files are there already and the open reads the writer's log too.
  if (mode == OpenMode::kReadOnly && !std::filesystem::exists(path + "-wal")) {
    flags |= SQLITE_OPEN_URI;
    name = "file:" + UriPath(path) + "?immutable=1";
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    const std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw StoreError("cannot open catalogue " + path + ": " + message);
  }
  return db;
}

// An existing file must be whole before anything is written into it.
void RequireIntact(sqlite3* db, const std::string& path) {
  Statement check(db, "PRAGMA quick_check");
  check.Step();
  const std::string verdict = check.Text(0).value_or("");
  if (verdict != "ok") {
    throw StoreError("catalogue " + path + " fails its integrity check (" + verdict.substr(0, 200) +
                     "): not writing into it");
  }
}

// Applies the migrations the file lacks, in one transaction.
void Migrate(sqlite3* db, const std::string& path) {
  Transaction transaction(db);
  const int64_t version = SingleInt(db, "PRAGMA user_version");
  // user_version is any 32-bit number SQLite keeps without a check; a
  // negative one would index before the migrations.
  if (version < 0) {
    throw StoreError("catalogue " + path + " holds schema version " + std::to_string(version) +
                     ": not a version of this catalogue (the file is damaged)");
  }
  if (version > kSchemaVersion) {
    throw StoreError("catalogue " + path + " is at schema version " + std::to_string(version) +
                     ", newer than this program's " + std::to_string(kSchemaVersion));
  }
  for (int64_t next = version + 1; next <= kSchemaVersion; ++next) {
    Execute(db, kMigrations[next - 1]);
  }
  Execute(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  transaction.Commit();
}

void RequireCurrentSchema(sqlite3* db, const std::string& path) {
  const int64_t version = SingleInt(db, "PRAGMA user_version");
  if (version != kSchemaVersion) {
    throw StoreError("catalogue " + path + " is at schema version " + std::to_string(version) +
                     ", this program reads version " + std::to_string(kSchemaVersion) +
                     ": open it once with import or serve to migrate it");
  }
}

class SqliteStore : public CatalogueStore, private CatalogueRestore {
 public:
  SqliteStore(const std::string& path, OpenMode mode) : db_(OpenFile(path, mode)) {
    sqlite3_busy_timeout(db_, 5000);
    try {
      if (mode == OpenMode::kReadOnly) {
        RequireCurrentSchema(db_, path);
      } else {
        RequireIntact(db_, path);
        // WAL keeps readers and the one writer apart; FULL syncs the log at
        // every commit, so an acknowledged upload is on disk before the answer.
        Execute(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
        Migrate(db_, path);
      }
      Execute(db_, "PRAGMA foreign_keys=ON;");
    } catch (...) {
      sqlite3_close(db_);
      throw;
    }
  }
  ~SqliteStore() override { sqlite3_close(db_); }

  RecordingFingerprints AddRecording(const NewRecording& recording) override {
    MutexLock lock(mutex_);
    Transaction transaction(db_);
    const int64_t songId = SongFor(recording.song);
    Statement count(db_, "SELECT COUNT(*) FROM recordings WHERE song_id = ?");
    count.Bind(1, songId).Step();
    const auto ordinal = static_cast<int32_t>(count.Int(0) + 1);

    StoredRecording stored{RecordingFingerprints{NextId("recordings"), songId, ordinal, {}},
                           recording.source, recording.song.uploader, recording.contentHash};
    InsertRecording(stored, recording.phases);
    if (recording.album) PlaceOnAlbum(songId, recording);
    transaction.Commit();
    stored.fingerprints.phases = recording.phases;
    return stored.fingerprints;
  }

  bool HasContent(const std::string& contentHash) override {
    MutexLock lock(mutex_);
    Statement query(db_, "SELECT 1 FROM recordings WHERE content_hash = ? LIMIT 1");
    return query.Bind(1, contentHash).Step();
  }

  bool RemoveSong(int64_t songId) override {
    MutexLock lock(mutex_);
    Transaction transaction(db_);
    const char* const steps[] = {
        ("DELETE FROM fingerprints WHERE recording_id IN"
         " (SELECT id FROM recordings WHERE song_id = ?)"),
        "DELETE FROM recordings WHERE song_id = ?",
        "DELETE FROM album_tracks WHERE song_id = ?",
        "DELETE FROM songs WHERE id = ?",
    };
    for (const char* step : steps) Statement(db_, step).Bind(1, songId).Run();
    const bool removed = sqlite3_changes(db_) > 0;
    // Albums exist only with tracks: those this song alone held go too.
    Execute(db_,
            "DELETE FROM albums WHERE NOT EXISTS"
            " (SELECT 1 FROM album_tracks t WHERE t.album_id = albums.id)");
    transaction.Commit();
    return removed;
  }

  bool RetagSong(int64_t songId, const std::optional<std::string>& title,
                 const std::optional<std::string>& artist) override {
    MutexLock lock(mutex_);
    Statement update(db_,
                     "UPDATE songs SET title = COALESCE(?, title), artist = COALESCE(?, artist)"
                     " WHERE id = ?");
    update.Bind(1, title).Bind(2, artist).Bind(3, songId).Run();
    return sqlite3_changes(db_) > 0;
  }

  void SetClient(const ClientRecord& client) override {
    MutexLock lock(mutex_);
    AddClient(client);
  }

  bool RemoveClient(const std::string& clientId) override {
    MutexLock lock(mutex_);
    Statement(db_, "DELETE FROM clients WHERE id = ?").Bind(1, clientId).Run();
    return sqlite3_changes(db_) > 0;
  }

  std::optional<ClientRecord> FindClient(const std::string& clientId) override {
    MutexLock lock(mutex_);
    Statement query(db_, "SELECT id, may_upload FROM clients WHERE id = ?");
    if (!query.Bind(1, clientId).Step()) return std::nullopt;
    return ReadClient(query);
  }

  std::vector<ClientRecord> ListClients() override {
    return ReadAll(kClientListingQuery, &ReadClient);
  }

  std::optional<CatalogueSong> FindSong(int64_t songId) override {
    MutexLock lock(mutex_);
    Statement query(db_, SongQuery(kSqliteMarks));
    if (!query.Bind(1, songId).Step()) return std::nullopt;
    return ReadSong(query);
  }

  int32_t RecordingCount(int64_t songId) override {
    MutexLock lock(mutex_);
    Statement query(db_, "SELECT COUNT(*) FROM recordings WHERE song_id = ?");
    query.Bind(1, songId).Step();
    return static_cast<int32_t>(query.Int(0));
  }

  std::vector<AlbumRecord> AlbumsOfSong(int64_t songId) override {
    return ReadAll(AlbumsOfSongQuery(kSqliteMarks), &ReadAlbumOfSong, songId);
  }

  std::optional<AlbumRecord> FindAlbum(int64_t albumId) override {
    MutexLock lock(mutex_);
    Statement query(db_, AlbumQuery(kSqliteMarks));
    if (!query.Bind(1, albumId).Step()) return std::nullopt;
    return ReadAlbum(query);
  }

  std::vector<AlbumTrack> TracksOfAlbum(int64_t albumId) override {
    return ReadAll(TracksOfAlbumQuery(kSqliteMarks), &ReadAlbumTrack, albumId);
  }

  int64_t ForEachStoredRecordingAfter(
      int64_t after, size_t limit,
      const std::function<void(const StoredRecording&)>& visit) override {
    return VisitRecordings(RecordingsAfterQuery(kSqliteMarks), after, limit, visit);
  }

  int64_t ForEachRecordingOfShardsAfter(
      int64_t after, size_t limit, const SongShards& shards,
      const std::function<void(const RecordingFingerprints&)>& visit) override {
    return VisitRecordings(
        RecordingsOfShardsAfterQuery(kSqliteMarks, shards), after, limit,
        [&](const StoredRecording& recording) { visit(recording.fingerprints); });
  }

  CatalogueStats Stats() override {
    MutexLock lock(mutex_);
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
    return ReadAll(SongListingQuery(), &ReadSongListing);
  }

  std::vector<AlbumRecord> ListAlbums() override {
    return ReadAll(AlbumListingQuery(), &ReadAlbum);
  }

  void Restore(const std::function<void(CatalogueRestore&)>& fill) override {
    MutexLock lock(mutex_);
    Transaction transaction(db_);
    if (SingleInt(db_,
                  "SELECT (SELECT COUNT(*) FROM songs) + (SELECT COUNT(*) FROM recordings)"
                  " + (SELECT COUNT(*) FROM clients)") != 0) {
      throw StoreError(std::string("catalogue ") + sqlite3_db_filename(db_, "main") +
                       " is not empty: a dump is read only into an empty catalogue");
    }
    fill(*this);
    // New ids go on after the highest restored one.
    Execute(db_,
            "UPDATE id_counters SET last_id = CASE name"
            " WHEN 'songs' THEN (SELECT COALESCE(MAX(id), 0) FROM songs)"
            " WHEN 'recordings' THEN (SELECT COALESCE(MAX(id), 0) FROM recordings)"
            " ELSE (SELECT COALESCE(MAX(id), 0) FROM albums) END");
    transaction.Commit();
  }

 private:
  // The recordings that sql (RecordingsAfterQuery or its filtered form)
  // selects above after, at most limit; returns the last id visited.
  int64_t VisitRecordings(const std::string& sql, int64_t after, size_t limit,
                          const std::function<void(const StoredRecording&)>& visit) {
    MutexLock lock(mutex_);
    // Writes are serialised (BEGIN IMMEDIATE) and ids come from a counter,
    // so ids grow in commit order.
    Statement query(db_, sql);
    query.Bind(1, after).Bind(2, static_cast<int64_t>(limit));
    RecordingCollector recordings(visit);
    while (query.Step()) recordings.Add(query);
    return recordings.Finish(after);
  }

  // Every row of sql (with one id parameter when given) read into a record.
  template <typename Record>
  std::vector<Record> ReadAll(const std::string& sql, Record (*read)(const CatalogueRow&),
                              std::optional<int64_t> id = std::nullopt) {
    MutexLock lock(mutex_);
    Statement query(db_, sql);
    if (id) query.Bind(1, *id);
    std::vector<Record> records;
    while (query.Step()) records.push_back(read(query));
    return records;
  }

  // The next id of a table's counter, inside the caller's transaction.
  int64_t NextId(const char* table) REQUIRES(mutex_) {
    Statement next(db_,
                   "UPDATE id_counters SET last_id = last_id + 1 WHERE name = ? RETURNING last_id");
    next.Bind(1, std::optional<std::string>(table)).Step();
    return next.Int(0);
  }

  // CatalogueRestore, called inside Restore's transaction.
  void AddClient(const ClientRecord& client) override REQUIRES(mutex_) {
    Statement(db_, "INSERT OR REPLACE INTO clients(id, may_upload) VALUES(?, ?)")
        .Bind(1, client.id)
        .Bind(2, int64_t{client.mayUpload})
        .Run();
  }
  void AddSong(const CatalogueSong& song) override REQUIRES(mutex_) { InsertSong(song.id, song); }
  void AddAlbum(const AlbumRecord& album) override REQUIRES(mutex_) {
    Statement insert(db_,
                     "INSERT INTO albums(id, title, artist, ean, street_date, country, album_type,"
                     " uploader) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, album.id).Bind(2, album.title).Bind(3, album.artist).Bind(4, album.ean);
    insert.Bind(5, album.streetDate).Bind(6, album.country).Bind(7, album.albumType);
    insert.Bind(8, album.uploader).Run();
  }
  void AddTrack(int64_t albumId, const AlbumTrack& track) override REQUIRES(mutex_) {
    PlaceTrack(albumId, track.song.id, track.mediaIndex, track.trackNumber);
  }
  void AddRecording(const StoredRecording& recording) override REQUIRES(mutex_) {
    InsertRecording(recording, recording.fingerprints.phases);
  }

  void InsertSong(int64_t songId, const CatalogueSong& song) REQUIRES(mutex_) {
    Statement insert(db_,
                     "INSERT INTO songs(id, title, artist, genre, isrc, duration_ms, uploader)"
                     " VALUES(?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, songId).Bind(2, song.title).Bind(3, song.artist).Bind(4, song.genre);
    insert.Bind(5, song.isrc).Bind(6, song.durationMs).Bind(7, song.uploader).Run();
  }

  void InsertRecording(const StoredRecording& recording,
                       const std::vector<std::vector<uint8_t>>& phases) REQUIRES(mutex_) {
    const RecordingFingerprints& ids = recording.fingerprints;
    Statement insert(db_,
                     "INSERT INTO recordings(id, song_id, ordinal, source, uploader, content_hash)"
                     " VALUES(?, ?, ?, ?, ?, ?)");
    insert.Bind(1, ids.recordingId).Bind(2, ids.songId).Bind(3, ids.ordinal);
    insert.Bind(4, recording.source).Bind(5, recording.uploader).Bind(6, recording.contentHash);
    insert.Run();
    Statement frames(db_, "INSERT INTO fingerprints(recording_id, phase, frames) VALUES(?, ?, ?)");
    for (size_t phase = 0; phase < phases.size(); ++phase) {
      frames.Bind(1, ids.recordingId).Bind(2, static_cast<int64_t>(phase));
      frames.BindBlob(3, phases[phase]).Run();
      frames.Reset();
    }
  }

  // The song the recording joins: same uploader, title and artist, or a new
  // one.
  int64_t SongFor(const CatalogueSong& song) REQUIRES(mutex_) {
    if (song.title) {
      Statement find(db_,
                     "SELECT id FROM songs WHERE title = ? AND artist IS ? AND uploader IS ?"
                     " ORDER BY id LIMIT 1");
      if (find.Bind(1, song.title).Bind(2, song.artist).Bind(3, song.uploader).Step()) {
        return find.Int(0);
      }
    }
    const int64_t songId = NextId("songs");
    InsertSong(songId, song);
    return songId;
  }

  void PlaceOnAlbum(int64_t songId, const NewRecording& recording) REQUIRES(mutex_) {
    const std::optional<std::string>& artist =
        recording.albumArtist ? recording.albumArtist : recording.song.artist;
    int64_t albumId = 0;
    Statement find(db_,
                   "SELECT id FROM albums WHERE title = ? AND artist IS ? AND uploader IS ?"
                   " ORDER BY id LIMIT 1");
    if (find.Bind(1, recording.album).Bind(2, artist).Bind(3, recording.song.uploader).Step()) {
      albumId = find.Int(0);
    } else {
      albumId = NextId("albums");
      Statement insert(db_,
                       "INSERT INTO albums(id, title, artist, street_date, uploader)"
                       " VALUES(?, ?, ?, ?, ?)");
      insert.Bind(1, albumId).Bind(2, recording.album).Bind(3, artist);
      insert.Bind(4, recording.releaseDate).Bind(5, recording.song.uploader).Run();
    }
    PlaceTrack(albumId, songId, recording.mediaIndex, recording.trackNumber);
  }

  // The album and song are the same uploader's: a new place replaces the old.
  void PlaceTrack(int64_t albumId, int64_t songId, int32_t mediaIndex, int32_t trackNumber)
      REQUIRES(mutex_) {
    Statement place(
        db_,
        "INSERT OR REPLACE INTO album_tracks(album_id, song_id, media_index, track_number)"
        " VALUES(?, ?, ?, ?)");
    place.Bind(1, albumId).Bind(2, songId).Bind(3, mediaIndex).Bind(4, trackNumber).Run();
  }

  Mutex mutex_;
  sqlite3* db_ GUARDED_BY(mutex_) = nullptr;
};

}  // namespace

std::unique_ptr<CatalogueStore> OpenSqliteStore(const std::string& path, OpenMode mode) {
  return std::make_unique<SqliteStore>(path, mode);
}

}  // namespace klyra::server
