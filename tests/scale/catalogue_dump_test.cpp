// The portable dump: a catalogue moved from SQLite to PostgreSQL through it
// dumps the same text again, keeps its song ids and goes on numbering after
// them; a dump is read only into an empty catalogue, and all or nothing.
#include "server/import/catalogue_dump.h"

#include <gtest/gtest.h>

#include <sstream>

#include "postgres_cluster.h"
#include "server/catalogue/catalogue_store.h"
#include "support/temp_dir.h"

namespace klyra::test {
namespace {

using server::CatalogueStore;
using server::NewRecording;

// fill sets the track number, the content hash and the fingerprint bytes, so recordings with
// different values can be told apart in a dump. A null uploader makes an import.
NewRecording Recording(const std::string& title, const char* uploader, uint8_t fill) {
  NewRecording recording;
  recording.song.title = title;
  recording.song.artist = "\xc4rger & <Co>";  // 8-bit, not UTF-8
  recording.song.genre = "Caf\xc3\xa9";       // UTF-8
  recording.song.durationMs = 181000;
  if (uploader != nullptr) recording.song.uploader = uploader;
  recording.album = "Alb\xfcm";
  recording.trackNumber = fill;
  recording.mediaIndex = 1;
  recording.source = "/music/" + title + ".flac";
  recording.contentHash = "xxh3-128:" + std::to_string(fill);
  // The second phase is the complement of the first: fill 1 gives bytes 0x01 and 0xfe. Phases
  // swapped on the way would change the dump.
  recording.phases = {std::vector<uint8_t>(40 * server::kFingerprintBands, fill),
                      std::vector<uint8_t>(40 * server::kFingerprintBands, fill ^ 0xff)};
  return recording;
}

std::string Dump(CatalogueStore& store) {
  std::ostringstream text;
  server::WriteCatalogueDump(store, text);
  return text.str();
}

class CatalogueDumpTest : public ::testing::Test {
 protected:
  // A fresh database for each test, so the PostgreSQL side starts empty, as reading a dump
  // requires.
  void SetUp() override { cluster_.CreateDatabase("moved"); }

  TempDir dir_;
  PostgresCluster cluster_;
};

TEST_F(CatalogueDumpTest, SqliteToPostgresAndBackGivesTheSameDump) {
  const std::unique_ptr<CatalogueStore> sqlite = server::OpenSqliteStore(dir_.File("c.db"));
  sqlite->SetClient({"alice", true});
  sqlite->SetClient({"mallory", false});
  sqlite->AddRecording(Recording("One", nullptr, 1));
  // Same title, artist and uploader as before: a second recording of the same song, not a new
  // song.
  sqlite->AddRecording(Recording("One", nullptr, 2));
  const int64_t removed = sqlite->AddRecording(Recording("Two", "alice", 3)).songId;
  const int64_t last = sqlite->AddRecording(Recording("Three", "alice", 4)).songId;
  sqlite->AddRecording(Recording("Untitled", nullptr, 5));
  ASSERT_TRUE(sqlite->RemoveSong(removed));  // ids with a gap
  const std::string first = Dump(*sqlite);

  const std::unique_ptr<CatalogueStore> postgres = server::OpenPostgresStore(cluster_.Uri("moved"));
  std::istringstream in(first);
  const server::DumpCounts counts = server::ReadCatalogueDump(in, *postgres);
  EXPECT_EQ(counts.songs, 3u);
  // Five recordings of four songs were added, and removing "Two" took one of each, leaving 4 and
  // 3.
  EXPECT_EQ(counts.recordings, 4u);
  // Equal text covers what the dump holds, including clients, the 8-bit names and the gap in the
  // ids.
  EXPECT_EQ(Dump(*postgres), first);

  const std::optional<server::CatalogueSong> song = postgres->FindSong(last);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->title, "Three");
  EXPECT_EQ(song->artist, "\xc4rger & <Co>");
  EXPECT_EQ(song->uploader, "alice");
  EXPECT_FALSE(postgres->FindSong(removed));
  const server::RecordingFingerprints next = postgres->AddRecording(Recording("Four", "bob", 6));
  // "Untitled" was stored after the song held in last, so the new song's id must lie beyond that
  // one too.
  EXPECT_GT(next.songId, last + 1);
  EXPECT_EQ(next.recordingId, 6) << "after the highest restored recording";
}

TEST_F(CatalogueDumpTest, ADumpGoesOnlyIntoAnEmptyCatalogueAndWhole) {
  const std::unique_ptr<CatalogueStore> sqlite = server::OpenSqliteStore(dir_.File("c.db"));
  sqlite->AddRecording(Recording("One", nullptr, 1));
  sqlite->AddRecording(Recording("Two", nullptr, 2));
  const std::string dump = Dump(*sqlite);

  const std::unique_ptr<CatalogueStore> postgres = server::OpenPostgresStore(cluster_.Uri("moved"));
  // Cut inside the second recording's line: nothing of it may stay.
  std::istringstream cut(dump.substr(0, dump.size() - 100));
  EXPECT_THROW(server::ReadCatalogueDump(cut, *postgres), std::runtime_error);
  // The first recording's line was complete, yet it must be gone as well: a failed read leaves the
  // catalogue empty.
  EXPECT_EQ(postgres->Stats().songs, 0);
  EXPECT_EQ(postgres->Stats().recordings, 0);

  std::istringstream whole(dump);
  server::ReadCatalogueDump(whole, *postgres);
  std::istringstream again(dump);
  // This store already holds the two recordings of the dump, so the read is refused, and the count
  // below shows that nothing was added.
  EXPECT_THROW(server::ReadCatalogueDump(again, *sqlite), server::StoreError);
  EXPECT_EQ(sqlite->Stats().recordings, 2);
}

}  // namespace
}  // namespace klyra::test
