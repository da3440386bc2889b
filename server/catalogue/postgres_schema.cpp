#include "server/catalogue/postgres_schema.h"

#include <string>

#include "server/catalogue/catalogue_store.h"

namespace klyra::server {
namespace {

// Taken by every node that migrates: 'klyra' in ASCII.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(461195977313)";

// Texts are bytea: clients send 8-bit texts in their own code page, which a
// UTF-8 database would refuse, and the catalogue keeps them byte for byte.
// Recording ids come from recording_counter inside the writing transaction:
// its row lock orders writers, so ids become visible in increasing order
// and a node that remembers the last id it loaded misses no later one.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE songs(
  id BIGSERIAL PRIMARY KEY, title BYTEA, artist BYTEA, genre BYTEA, isrc BYTEA,
  duration_ms INTEGER NOT NULL DEFAULT -1);
CREATE INDEX songs_by_name ON songs(title, artist);
CREATE TABLE recordings(
  id BIGINT PRIMARY KEY, song_id BIGINT NOT NULL REFERENCES songs(id),
  ordinal INTEGER NOT NULL, source BYTEA);
CREATE INDEX recordings_by_song ON recordings(song_id);
CREATE TABLE fingerprints(
  recording_id BIGINT NOT NULL REFERENCES recordings(id), phase INTEGER NOT NULL,
  frames BYTEA NOT NULL, PRIMARY KEY(recording_id, phase));
-- Fingerprint bytes do not compress; stored out of line without trying.
ALTER TABLE fingerprints ALTER COLUMN frames SET STORAGE EXTERNAL;
CREATE TABLE albums(
  id BIGSERIAL PRIMARY KEY, title BYTEA, artist BYTEA, ean BYTEA, street_date BYTEA,
  country BYTEA, album_type BYTEA);
CREATE INDEX albums_by_name ON albums(title, artist);
CREATE TABLE album_tracks(
  album_id BIGINT NOT NULL REFERENCES albums(id), song_id BIGINT NOT NULL REFERENCES songs(id),
  media_index INTEGER NOT NULL DEFAULT -1, track_number INTEGER NOT NULL DEFAULT -1,
  PRIMARY KEY(album_id, song_id));
CREATE INDEX album_tracks_by_song ON album_tracks(song_id);
CREATE TABLE recording_counter(
  only_row BOOLEAN PRIMARY KEY DEFAULT TRUE CHECK(only_row), last_id BIGINT NOT NULL);
INSERT INTO recording_counter(last_id) VALUES(0);
)sql";

// Who uploaded what, the content hash of imported files and the client ids'
// rights.
constexpr const char* kVersion2 = R"sql(
ALTER TABLE songs ADD COLUMN uploader BYTEA;
ALTER TABLE recordings ADD COLUMN uploader BYTEA, ADD COLUMN content_hash BYTEA;
ALTER TABLE albums ADD COLUMN uploader BYTEA;
CREATE INDEX recordings_by_content ON recordings(content_hash);
CREATE TABLE clients(id BYTEA PRIMARY KEY, may_upload INTEGER NOT NULL);
)sql";

// The nodes of a cluster sharing this catalogue (member_table.h): each
// renews its row's lease every few seconds, and a row whose lease has passed
// names no member. Times are the database's, so the nodes' clocks do not
// matter. Removals and retags in commit order, numbered under the same
// counter row lock as recordings, so that a node that remembers the last
// change it applied misses no later one (catalogue_changes).
constexpr const char* kVersion3 = R"sql(
CREATE TABLE cluster_members(
  address TEXT PRIMARY KEY, shards TEXT NOT NULL, ready BOOLEAN NOT NULL,
  renewals BIGINT NOT NULL DEFAULT 0, lease_until TIMESTAMPTZ NOT NULL);
CREATE TABLE catalogue_changes(
  id BIGINT PRIMARY KEY, kind INTEGER NOT NULL, song_id BIGINT NOT NULL,
  made_at TIMESTAMPTZ NOT NULL DEFAULT now());
ALTER TABLE recording_counter ADD COLUMN last_change BIGINT NOT NULL DEFAULT 0;
)sql";

// Migration n (from 1) brings the schema from version n - 1 to n.
constexpr const char* kMigrations[] = {kVersion1, kVersion2, kVersion3};
static_assert(sizeof(kMigrations) / sizeof(kMigrations[0]) == kCatalogueSchemaVersion);

}  // namespace

int CatalogueSchemaVersion(PgConnection& connection) {
  if (connection
          .Exec("SELECT COUNT(*) FROM pg_tables WHERE tablename = 'schema_versions'"
                " AND schemaname = current_schema()")
          .Int(0, 0) == 0) {
    return 0;
  }
  return static_cast<int>(
      connection.Exec("SELECT COALESCE(MAX(version), 0)::bigint FROM schema_versions").Int(0, 0));
}

int MigrateCatalogue(PgConnection& connection) {
  connection.Execute(kMigrationLock);
  connection.Execute(
      "CREATE TABLE IF NOT EXISTS schema_versions("
      "version INTEGER PRIMARY KEY, applied_at TIMESTAMPTZ NOT NULL DEFAULT now())");
  const PgResult current =
      connection.Exec("SELECT COALESCE(MAX(version), 0)::bigint FROM schema_versions");
  const auto before = static_cast<int>(current.Int(0, 0));
  if (before > kCatalogueSchemaVersion) {
    throw StoreError("the catalogue's schema is at version " + std::to_string(before) +
                     ", newer than this server's " + std::to_string(kCatalogueSchemaVersion));
  }
  for (int version = before + 1; version <= kCatalogueSchemaVersion; ++version) {
    connection.Execute(kMigrations[version - 1]);
    connection.Exec("INSERT INTO schema_versions(version) VALUES($1)",
                    PgParams().Add(int64_t{version}));
  }
  return before;
}

}  // namespace klyra::server
