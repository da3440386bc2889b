// The PostgreSQL backend of CatalogueStore, for several nodes sharing one
// catalogue: a pool of connections, every write one transaction, the schema
// migrated at open. Every read is a query: a node's resident records
// (ResidentCatalogue) spare identifications the round trip.

#include "server/catalogue/catalogue_rows.h"
#include "server/catalogue/catalogue_store.h"
#include "server/catalogue/postgres_listener.h"
#include "server/catalogue/postgres_pool.h"
#include "server/catalogue/postgres_schema.h"

namespace klyra::server {
namespace {

// One row of a result, read through CatalogueRow.
class PgRow final : public CatalogueRow {
 public:
  // Keeps a reference to the result, not a copy, so the PgResult must outlive the row. The callers
  // here build a row for one read while the result is still in scope.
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
  // The row count is known up front, so the vector is sized once. An empty result gives an empty
  // vector.
  std::vector<Record> records;
  records.reserve(static_cast<size_t>(rows.Rows()));
  for (int row = 0; row < rows.Rows(); ++row) records.push_back(read(PgRow(rows, row)));
  return records;
}

// The writes of a restore, on the connection of its one transaction.
class PgRestore final : public CatalogueRestore {
 public:
  // Borrows the connection of the transaction in progress; the object must not be used after that
  // transaction's callback returns.
  explicit PgRestore(PgConnection& connection) : connection_(connection) {}

  void AddClient(const ClientRecord& client) override {
    // The flag is bound as the integer 0 or 1. A plain INSERT is enough, because Restore has
    // checked that there are no clients yet.
    connection_.Exec("INSERT INTO clients(id, may_upload) VALUES($1, $2)",
                     PgParams().Add(client.id).Add(int64_t{client.mayUpload}));
  }
  // The song keeps its id from the dump, so tracks and recordings that name it still match. An id
  // of 0 would instead draw a new one from the sequence, and the returned id is dropped here.
  void AddSong(const CatalogueSong& song) override { InsertSong(connection_, song.id, song); }
  void AddAlbum(const AlbumRecord& album) override {
    // The id is written explicitly, which leaves the albums sequence where it was; Restore moves
    // the sequence forward once fill is done.
    connection_.Exec(
        "INSERT INTO albums(id, title, artist, ean, street_date, country, album_type, uploader)"
        " VALUES($1, $2, $3, $4, $5, $6, $7, $8)",
        PgParams()
            .Add(album.id)
            .Add(album.title)
            .Add(album.artist)
            .Add(album.ean)
            .Add(album.streetDate)
            .Add(album.country)
            .Add(album.albumType)
            .Add(album.uploader));
  }
  void AddTrack(int64_t albumId, const AlbumTrack& track) override {
    // Only the id of track.song is used; the song's own row comes from AddSong. PlaceTrack takes
    // the medium before the track number, and both are int32_t, so a swap would compile unnoticed.
    PlaceTrack(connection_, albumId, track.song.id, track.mediaIndex, track.trackNumber);
  }
  void AddRecording(const StoredRecording& recording) override {
    // The recording id and ordinal are kept as given, without going through the counter, which
    // Restore sets afterwards.
    InsertRecording(connection_, recording, recording.fingerprints.phases);
  }

  // A song with its id given (restore), or the next of the sequence
  // (songId 0); returns the id.
  static int64_t InsertSong(PgConnection& connection, int64_t songId, const CatalogueSong& song) {
    PgParams params;
    // The order of the Add calls fixes the parameter numbers: title is $1 and uploader is $6. Both
    // statements below share these six, so a new column has to be added in the same place in both.
    params.Add(song.title).Add(song.artist).Add(song.genre).Add(song.isrc);
    params.Add(int64_t{song.durationMs}).Add(song.uploader);
    // Leaving id out of the column list lets the sequence number the row, and RETURNING brings
    // that number back without a second query.
    if (songId == 0) {
      return connection
          .Exec(
              "INSERT INTO songs(title, artist, genre, isrc, duration_ms, uploader)"
              " VALUES($1, $2, $3, $4, $5, $6) RETURNING id",
              params)
          .Int(0, 0);
    }
    // The id is appended as $7, after the six shared parameters. An explicit id does not advance
    // the sequence.
    connection.Exec(
        "INSERT INTO songs(title, artist, genre, isrc, duration_ms, uploader, id)"
        " VALUES($1, $2, $3, $4, $5, $6, $7)",
        params.Add(songId));
    return songId;
  }

  static void InsertRecording(PgConnection& connection, const StoredRecording& recording,
                              const std::vector<std::vector<uint8_t>>& phases) {
    // The phases come as a separate argument, so AddRecording can pass the caller's bytes directly
    // and need not copy them into the StoredRecording first.
    const RecordingFingerprints& ids = recording.fingerprints;
    connection.Exec(
        "INSERT INTO recordings(id, song_id, ordinal, source, uploader, content_hash)"
        " VALUES($1, $2, $3, $4, $5, $6)",
        PgParams()
            .Add(ids.recordingId)
            .Add(ids.songId)
            .Add(int64_t{ids.ordinal})
            .Add(recording.source)
            .Add(recording.uploader)
            .Add(recording.contentHash));
    // The position in the vector becomes the phase number: two entries are stored as phases 0 and
    // 1, one row apiece. Reordering the vector would therefore change what is stored as phase 0,
    // which Stats counts separately.
    for (size_t phase = 0; phase < phases.size(); ++phase) {
      connection.Exec(
          "INSERT INTO fingerprints(recording_id, phase, frames) VALUES($1, $2, $3)",
          PgParams().Add(ids.recordingId).Add(static_cast<int64_t>(phase)).AddBytes(phases[phase]));
    }
  }

  // The album and song are the same uploader's: a new place replaces the old.
  static void PlaceTrack(PgConnection& connection, int64_t albumId, int64_t songId,
                         int32_t mediaIndex, int32_t trackNumber) {
    // ON CONFLICT needs a unique index on the pair (album_id, song_id), so a song has at most one
    // place on an album. Placing it again at medium 2, track 1 after medium 1, track 4 leaves one
    // row, with the later values.
    connection.Exec(
        "INSERT INTO album_tracks(album_id, song_id, media_index, track_number)"
        " VALUES($1, $2, $3, $4) ON CONFLICT(album_id, song_id) DO UPDATE"
        " SET media_index = EXCLUDED.media_index, track_number = EXCLUDED.track_number",
        PgParams().Add(albumId).Add(songId).Add(int64_t{mediaIndex}).Add(int64_t{trackNumber}));
  }

 private:
  PgConnection& connection_;
};

// Methods hand pool_ a callback that works on one connection, and keep no records between calls.
// The single row of recording_counter ties the writers together: it numbers recordings in last_id
// and changes in last_change, and a transaction that updates it holds its lock until it ends.
class PostgresStore : public CatalogueStore {
 public:
  PostgresStore(const std::string& uri, size_t connections, OpenMode mode)
      : pool_(uri, connections) {
    if (mode != OpenMode::kReadOnly) {
      // Any mode but read-only may change the schema, so it is brought up to date before the store
      // is used, and the version check below is not needed.
      pool_.Write([](PgConnection& connection) { return MigrateCatalogue(connection); });
      return;
    }
    const int version =
        pool_.Read([](PgConnection& connection) { return CatalogueSchemaVersion(connection); });
    // A read-only open must not migrate, so it refuses a mismatch either way: a schema older than
    // this program's version and one newer both raise.
    if (version != kCatalogueSchemaVersion) {
      throw StoreError("catalogue " + ShownLocation(uri) + " is at schema version " +
                       std::to_string(version) + ", this program reads version " +
                       std::to_string(kCatalogueSchemaVersion) +
                       ": open it once with import or serve to migrate it");
    }
  }

  RecordingFingerprints AddRecording(const NewRecording& recording) override {
    return pool_.Write([&](PgConnection& connection) {
      // First: the counter's row lock orders this write after every other
      // one still open, which also keeps song and album lookups race-free.
      const int64_t recordingId =
          connection.Exec("UPDATE recording_counter SET last_id = last_id + 1 RETURNING last_id")
              .Int(0, 0);
      // Looks up or creates the song inside the same transaction. With the counter's row locked, a
      // second upload of the same title waits, then finds this song instead of inserting a twin.
      const int64_t songId = SongFor(connection, recording.song);
      // Counts from 1: a song with two recordings gives the next one ordinal 3. The count cannot
      // repeat an ordinal through deletions, because RemoveSong deletes a song's recordings
      // together, and the counter's lock keeps two uploads from counting at once.
      const auto ordinal = static_cast<int32_t>(
          connection
              .Exec("SELECT COUNT(*) FROM recordings WHERE song_id = $1", PgParams().Add(songId))
              .Int(0, 0) +
          1);
      // Built with empty phases; the bytes go to InsertRecording straight from the caller's
      // recording and are copied in only for the returned value.
      StoredRecording stored{RecordingFingerprints{recordingId, songId, ordinal, {}},
                             recording.source, recording.song.uploader, recording.contentHash};
      PgRestore::InsertRecording(connection, stored, recording.phases);
      // Placement comes after the song has its id. A recording without an album title leaves the
      // song's existing placements as they are.
      if (recording.album) PlaceOnAlbum(connection, songId, recording);
      // Delivered at commit: the listening nodes read the new recording.
      connection.Exec("SELECT pg_notify($1, $2)",
                      PgParams()
                          .Add(std::string(kChangeChannel))
                          .Add("recording " + std::to_string(recordingId)));
      stored.fingerprints.phases = recording.phases;
      return stored.fingerprints;
    });
  }

  bool HasContent(const std::string& contentHash) override {
    return pool_.Read([&](PgConnection& connection) {
      // LIMIT 1 lets the search stop at the first match, since only existence matters here.
      return connection
                 .Exec("SELECT 1 FROM recordings WHERE content_hash = $1 LIMIT 1",
                       PgParams().Add(contentHash))
                 .Rows() > 0;
    });
  }

  bool RemoveSong(int64_t songId) override {
    return pool_.Write([&](PgConnection& connection) {
      // The order matters: the fingerprints are found through the song's recordings, so deleting
      // the recordings first would leave that subquery empty and the frames behind. The song's own
      // row goes last, after the rows that name it.
      const char* const steps[] = {
          ("DELETE FROM fingerprints WHERE recording_id IN"
           " (SELECT id FROM recordings WHERE song_id = $1)"),
          "DELETE FROM recordings WHERE song_id = $1",
          "DELETE FROM album_tracks WHERE song_id = $1",
      };
      for (const char* step : steps) connection.Exec(step, PgParams().Add(songId));
      const bool removed =
          connection.Exec("DELETE FROM songs WHERE id = $1 RETURNING id", PgParams().Add(songId))
              .Rows() > 0;
      // Albums exist only with tracks: those this song alone held go too.
      connection.Execute(
          "DELETE FROM albums a WHERE NOT EXISTS"
          " (SELECT 1 FROM album_tracks t WHERE t.album_id = a.id)");
      // Noted only if a row was really deleted, so removing an unknown or already removed song
      // sends the other nodes nothing.
      if (removed) NoteChange(connection, CatalogueChange::Kind::kRemoved, songId);
      return removed;
    });
  }

  bool RetagSong(int64_t songId, const std::optional<std::string>& title,
                 const std::optional<std::string>& artist) override {
    return pool_.Write([&](PgConnection& connection) {
      // COALESCE keeps the stored value where the argument is absent: a new title with no artist
      // changes the title alone. It follows that a field cannot be cleared to null this way.
      // RETURNING yields a row if the song exists, even when the values stay the same.
      const bool retagged =
          connection
              .Exec(
                  "UPDATE songs SET title = COALESCE($1::bytea, title),"
                  " artist = COALESCE($2::bytea, artist) WHERE id = $3 RETURNING id",
                  PgParams().Add(title).Add(artist).Add(songId))
              .Rows() > 0;
      if (retagged) NoteChange(connection, CatalogueChange::Kind::kRetagged, songId);
      return retagged;
    });
  }

  void SetClient(const ClientRecord& client) override {
    pool_.Write([&](PgConnection& connection) {
      // One statement both adds and updates, so a repeated call with the same id changes the
      // permission instead of failing on the duplicate.
      connection.Exec(
          "INSERT INTO clients(id, may_upload) VALUES($1, $2)"
          " ON CONFLICT(id) DO UPDATE SET may_upload = EXCLUDED.may_upload",
          PgParams().Add(client.id).Add(int64_t{client.mayUpload}));
      return 0;
    });
  }

  bool RemoveClient(const std::string& clientId) override {
    return pool_.Write([&](PgConnection& connection) {
      return connection
                 .Exec("DELETE FROM clients WHERE id = $1 RETURNING id", PgParams().Add(clientId))
                 .Rows() > 0;
    });
  }

  std::optional<ClientRecord> FindClient(const std::string& clientId) override {
    // Calls the pool directly because the id is a string, while Query takes only an integer id.
    const PgResult rows = pool_.Read([&](PgConnection& connection) {
      return connection.Exec("SELECT id, may_upload FROM clients WHERE id = $1",
                             PgParams().Add(clientId));
    });
    if (rows.Rows() == 0) return std::nullopt;
    return ReadClient(PgRow(rows, 0));
  }

  std::vector<ClientRecord> ListClients() override {
    return ReadRows(Query(kClientListingQuery), &ReadClient);
  }

  std::optional<CatalogueSong> FindSong(int64_t songId) override {
    const PgResult rows = Query(SongQuery(kPostgresMarks), songId);
    if (rows.Rows() == 0) return std::nullopt;
    return ReadSong(PgRow(rows, 0));
  }

  int32_t RecordingCount(int64_t songId) override {
    // COUNT gives one row even when nothing matches, so reading row 0 is valid and an unknown song
    // gives 0.
    return static_cast<int32_t>(
        Query("SELECT COUNT(*) FROM recordings WHERE song_id = $1", songId).Int(0, 0));
  }

  std::vector<AlbumRecord> AlbumsOfSong(int64_t songId) override {
    return ReadRows(Query(AlbumsOfSongQuery(kPostgresMarks), songId), &ReadAlbumOfSong);
  }

  std::optional<AlbumRecord> FindAlbum(int64_t albumId) override {
    const PgResult rows = Query(AlbumQuery(kPostgresMarks), albumId);
    if (rows.Rows() == 0) return std::nullopt;
    return ReadAlbum(PgRow(rows, 0));
  }

  std::vector<AlbumTrack> TracksOfAlbum(int64_t albumId) override {
    return ReadRows(Query(TracksOfAlbumQuery(kPostgresMarks), albumId), &ReadAlbumTrack);
  }

  int64_t ForEachStoredRecordingAfter(
      int64_t after, size_t limit,
      const std::function<void(const StoredRecording&)>& visit) override {
    return VisitRecordings(RecordingsAfterQuery(kPostgresMarks), after, limit, visit);
  }

  int64_t ForEachChangeAfter(int64_t after, size_t limit,
                             const std::function<void(const CatalogueChange&)>& visit) override {
    const PgResult rows = pool_.Read([&](PgConnection& connection) {
      return connection.Exec(
          "SELECT id, kind::bigint, song_id FROM catalogue_changes WHERE id > $1"
          " ORDER BY id LIMIT $2",
          PgParams().Add(after).Add(static_cast<int64_t>(limit)));
    });
    // Starts at after, so an empty result returns the caller's own position and the next poll asks
    // from the same place.
    int64_t last = after;
    for (int row = 0; row < rows.Rows(); ++row) {
      const int64_t kind = rows.Int(row, 1);
      // Advanced before the kind is checked, so a skipped change is not read again. From after 10,
      // with 11 removed, 12 of an unknown kind and 13 retagged, visit sees 11 and 13 and the
      // result is 13.
      last = rows.Int(row, 0);
      // A kind this version does not know changes nothing it holds.
      if (kind != static_cast<int64_t>(CatalogueChange::Kind::kRemoved) &&
          kind != static_cast<int64_t>(CatalogueChange::Kind::kRetagged)) {
        continue;
      }
      visit(CatalogueChange{last, static_cast<CatalogueChange::Kind>(kind), rows.Int(row, 2)});
    }
    return last;
  }

  int64_t LastChange() override {
    // Read from the counter that NoteChange advances in the same transaction as it inserts the
    // change, so the number covers committed changes only.
    return Query("SELECT last_change FROM recording_counter").Int(0, 0);
  }

  int64_t ForEachRecordingOfShardsAfter(
      int64_t after, size_t limit, const SongShards& shards,
      const std::function<void(const RecordingFingerprints&)>& visit) override {
    // The shared reader yields StoredRecording, so this adapter passes on only the fingerprints
    // part. The shard filter is in the SQL, which means limit applies after filtering.
    return VisitRecordings(
        RecordingsOfShardsAfterQuery(kPostgresMarks, shards), after, limit,
        [&](const StoredRecording& recording) { visit(recording.fingerprints); });
  }

  CatalogueStats Stats() override {
    // One statement, so the five figures come from the same snapshot even while uploads go on. SUM
    // over no rows is null, hence the COALESCE to 0 for an empty catalogue.
    const PgResult rows = Query(
        "SELECT (SELECT COUNT(*) FROM songs), (SELECT COUNT(*) FROM recordings),"
        " (SELECT COUNT(*) FROM albums),"
        " (SELECT COALESCE(SUM(LENGTH(frames)), 0)::bigint FROM fingerprints WHERE phase = 0),"
        " (SELECT COALESCE(SUM(LENGTH(frames)), 0)::bigint FROM fingerprints)");
    // The fourth figure divides the bytes of phase 0 by kFingerprintBands. Taking one phase keeps
    // a recording from being counted again for its other phases; the fifth figure is the bytes of
    // all phases together.
    return CatalogueStats{rows.Int(0, 0), rows.Int(0, 1), rows.Int(0, 2),
                          rows.Int(0, 3) / kFingerprintBands, rows.Int(0, 4)};
  }

  std::vector<SongListing> ListSongs() override {
    return ReadRows(Query(SongListingQuery()), &ReadSongListing);
  }

  std::vector<AlbumRecord> ListAlbums() override {
    return ReadRows(Query(AlbumListingQuery()), &ReadAlbum);
  }

  void Restore(const std::function<void(CatalogueRestore&)>& fill) override {
    // The check, the rows fill adds and the counters set at the end share one transaction, so
    // other connections do not see a partly filled catalogue.
    pool_.Write([&](PgConnection& connection) {
      // Taken first, as by every upload: no node writes meanwhile.
      connection.Execute("SELECT last_id FROM recording_counter FOR UPDATE");
      // Checked after the lock is taken: an upload that was still open has finished by then and
      // its rows are counted.
      if (connection
              .Exec("SELECT (SELECT COUNT(*) FROM songs) + (SELECT COUNT(*) FROM recordings)"
                    " + (SELECT COUNT(*) FROM clients)")
              .Int(0, 0) != 0) {
        throw StoreError("catalogue is not empty: a dump is read only into an empty catalogue");
      }
      // Lives only inside this callback, so fill must not keep the reference it is given.
      PgRestore restore(connection);
      fill(restore);
      // New ids go on after the highest restored one.
      connection.Execute(
          "UPDATE recording_counter SET last_id = (SELECT COALESCE(MAX(id), 0) FROM recordings)");
      // Explicit ids do not move the sequences, so without this the next upload would draw an id
      // already in use. With false as the last argument, setval makes the given number the next
      // one handed out: a highest id of 41 gives 42, and an empty table gives 1.
      connection.Execute(
          "SELECT setval(pg_get_serial_sequence('songs', 'id'),"
          " (SELECT COALESCE(MAX(id), 0) FROM songs) + 1, false),"
          " setval(pg_get_serial_sequence('albums', 'id'),"
          " (SELECT COALESCE(MAX(id), 0) FROM albums) + 1, false)");
      return 0;
    });
  }

 private:
  // Numbers a change under the counter's row lock (so changes become
  // visible in id order, as recordings do) and notifies the listening nodes
  // at commit.
  static void NoteChange(PgConnection& connection, CatalogueChange::Kind kind, int64_t songId) {
    // Must run on the connection of the write it describes, so the number, the change row and the
    // write commit or roll back together. A rollback also returns the number: after change 7, a
    // failed write leaves 8 for the next one.
    const int64_t id =
        connection
            .Exec(
                "UPDATE recording_counter SET last_change = last_change + 1 RETURNING last_change")
            .Int(0, 0);
    connection.Exec("INSERT INTO catalogue_changes(id, kind, song_id) VALUES($1, $2, $3)",
                    PgParams().Add(id).Add(static_cast<int64_t>(kind)).Add(songId));
    // pg_notify is used because the NOTIFY statement takes no parameters. The payload carries the
    // kind of event and its number, such as "change 8"; the details stay in catalogue_changes.
    connection.Exec(
        "SELECT pg_notify($1, $2)",
        PgParams().Add(std::string(kChangeChannel)).Add("change " + std::to_string(id)));
  }

  // The recordings that sql (RecordingsAfterQuery or its filtered form)
  // selects above after, at most limit; returns the last id visited.
  int64_t VisitRecordings(const std::string& sql, int64_t after, size_t limit,
                          const std::function<void(const StoredRecording&)>& visit) {
    // The rows are fetched in full before visit is first called, so a slow visit does not keep the
    // query running. limit bounds how much is held in memory at once.
    const PgResult rows = pool_.Read([&](PgConnection& connection) {
      return connection.Exec(sql.c_str(), PgParams().Add(after).Add(static_cast<int64_t>(limit)));
    });
    RecordingCollector recordings(visit);
    for (int row = 0; row < rows.Rows(); ++row) recordings.Add(PgRow(rows, row));
    // Finish must follow the last Add. It is given after as the position to fall back on.
    return recordings.Finish(after);
  }

  // A read of sql with no parameter, or the one id.
  PgResult Query(const std::string& sql, std::optional<int64_t> id = std::nullopt) {
    return pool_.Read([&](PgConnection& connection) {
      PgParams params;
      // The id, when given, becomes $1. Leaving it out suits only SQL without parameters, since
      // the server rejects a count that does not match.
      if (id) params.Add(*id);
      return connection.Exec(sql.c_str(), params);
    });
  }

  // The song the recording joins: same uploader, title and artist, or a new
  // one.
  static int64_t SongFor(PgConnection& connection, const CatalogueSong& song) {
    // A recording without a title gets a new song, as there is nothing to match it by. With one,
    // IS NOT DISTINCT FROM treats two nulls as equal, which plain = would not: an untagged artist
    // joins a song whose artist is also null, but not one by a named artist.
    if (song.title) {
      const PgResult found = connection.Exec(
          "SELECT id FROM songs WHERE title = $1 AND artist IS NOT DISTINCT FROM $2::bytea"
          " AND uploader IS NOT DISTINCT FROM $3::bytea ORDER BY id LIMIT 1",
          PgParams().Add(song.title).Add(song.artist).Add(song.uploader));
      // The song found is used as it stands: the genre, ISRC and duration of the new upload are
      // not written to it. If several match, the lowest id wins, so repeated uploads keep joining
      // the same song.
      if (found.Rows() > 0) return found.Int(0, 0);
    }
    return PgRestore::InsertSong(connection, 0, song);
  }

  static void PlaceOnAlbum(PgConnection& connection, int64_t songId,
                           const NewRecording& recording) {
    // Without an album artist the song's own artist stands in, and it is part of the match below.
    // Two songs by different artists under one album title therefore land on two albums unless the
    // uploads name a common album artist.
    const std::optional<std::string>& artist =
        recording.albumArtist ? recording.albumArtist : recording.song.artist;
    const std::optional<std::string>& uploader = recording.song.uploader;
    const PgResult found = connection.Exec(
        "SELECT id FROM albums WHERE title = $1 AND artist IS NOT DISTINCT FROM $2::bytea"
        " AND uploader IS NOT DISTINCT FROM $3::bytea ORDER BY id LIMIT 1",
        PgParams().Add(recording.album).Add(artist).Add(uploader));
    // The release date is written only when the album is created; a later upload that joins the
    // album does not change it. Lookup and insert rely on the counter lock AddRecording took
    // first, without which two uploads could both create the album.
    const int64_t albumId = found.Rows() > 0
                                ? found.Int(0, 0)
                                : connection
                                      .Exec(
                                          "INSERT INTO albums(title, artist, street_date, uploader)"
                                          " VALUES($1, $2, $3, $4) RETURNING id",
                                          PgParams()
                                              .Add(recording.album)
                                              .Add(artist)
                                              .Add(recording.releaseDate)
                                              .Add(uploader))
                                      .Int(0, 0);
    PgRestore::PlaceTrack(connection, albumId, songId, recording.mediaIndex, recording.trackNumber);
  }

  PgPool pool_;
};

}  // namespace

std::unique_ptr<CatalogueStore> OpenPostgresStore(const std::string& uri, size_t connections,
                                                  OpenMode mode) {
  // The constructor already talks to the database, so a failed migration or a version mismatch
  // raises here and no store is returned.
  return std::make_unique<PostgresStore>(uri, connections, mode);
}

}  // namespace klyra::server
