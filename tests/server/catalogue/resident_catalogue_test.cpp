// The node's in-memory song and album records: loaded with the recordings,
// kept in step with uploads (this node's and other nodes'), answering while
// the database is away, and asking the database only for what they lack.
#include "server/catalogue/resident_catalogue.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "switchable_store.h"

namespace klyra::test {
namespace {

using Mode = SwitchableStore::Mode;

class ResidentCatalogueTest : public ::testing::Test {
 protected:
  static server::NewRecording Recording(const char* title, const char* album, int32_t track) {
    server::NewRecording recording;
    recording.song.title = title;
    recording.song.artist = "Synth";
    recording.song.durationMs = 40000;
    if (album) recording.album = album;
    recording.trackNumber = track;
    recording.mediaIndex = album ? 1 : -1;
    recording.source = "test";
    recording.phases.push_back(std::vector<uint8_t>(100, static_cast<uint8_t>(track + 1)));
    return recording;
  }

  // What another node's poll does: every recording after the last one seen.
  size_t Poll() {
    size_t visited = 0;
    last_ = catalogue_.ForEachRecordingAfter(
        last_, 100, [&](const server::RecordingFingerprints&) { ++visited; });
    return visited;
  }

  static std::vector<std::string> Titles(const std::vector<server::AlbumTrack>& tracks) {
    std::vector<std::string> titles;
    for (const server::AlbumTrack& track : tracks) {
      titles.push_back(track.song.title.value_or("?") + " " + std::to_string(track.trackNumber));
    }
    return titles;
  }

  TempDir dir_;
  std::unique_ptr<server::CatalogueStore> sqlite_ =
      server::OpenSqliteStore(dir_.File("catalogue.db"));
  SwitchableStore store_{*sqlite_};
  server::ResidentCatalogue catalogue_{store_};
  int64_t last_ = 0;
};

TEST_F(ResidentCatalogueTest, RecordsLoadedWithTheRecordingsAnswerWhileTheStoreIsDown) {
  const int64_t a = sqlite_->AddRecording(Recording("A", "Album", 2)).songId;
  const int64_t b = sqlite_->AddRecording(Recording("B", "Album", 1)).songId;
  sqlite_->AddRecording(Recording("C", nullptr, -1));
  sqlite_->AddRecording(Recording("A", nullptr, -1));  // a second recording of A
  ASSERT_EQ(Poll(), 4u);
  const std::vector<server::AlbumRecord> albums = sqlite_->AlbumsOfSong(a);
  ASSERT_EQ(albums.size(), 1u);

  store_.Switch(Mode::kDown);
  const std::optional<server::CatalogueSong> song = catalogue_.FindSong(b);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->title, "B");
  EXPECT_EQ(song->artist, "Synth");
  EXPECT_EQ(song->durationMs, 40000);
  const std::vector<server::AlbumRecord> held = catalogue_.AlbumsOfSong(a);
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].id, albums[0].id);
  EXPECT_EQ(held[0].title, "Album");
  EXPECT_EQ(held[0].trackNumber, 2);
  EXPECT_EQ(held[0].mediaIndex, 1);
  const std::optional<server::AlbumRecord> album = catalogue_.FindAlbum(albums[0].id);
  ASSERT_TRUE(album);
  EXPECT_EQ(album->artist, "Synth");
  EXPECT_EQ(album->trackNumber, -1) << "an album looked up by id has no placement";
  EXPECT_EQ(Titles(catalogue_.TracksOfAlbum(albums[0].id)),
            (std::vector<std::string>{"B 1", "A 2"}));
  EXPECT_EQ(catalogue_.Songs(), 3u);
  EXPECT_EQ(catalogue_.Recordings(), 4u);
  EXPECT_EQ(catalogue_.StoreErrors(), 0u) << "records were asked of the store";
  EXPECT_TRUE(catalogue_.Reachability().reachable);

  // A song it does not hold is asked for: the failure counts and shows.
  EXPECT_THROW(catalogue_.FindSong(a + 100), server::StoreError);
  EXPECT_EQ(catalogue_.StoreErrors(), 1u);
  const server::StoreReachability reachability = catalogue_.Reachability();
  EXPECT_FALSE(reachability.reachable);
  EXPECT_NE(reachability.error.find("connection to the catalogue lost"), std::string::npos);

  store_.Switch(Mode::kUp);
  EXPECT_FALSE(catalogue_.FindSong(a + 100));
  EXPECT_TRUE(catalogue_.Reachability().reachable);
}

TEST_F(ResidentCatalogueTest, FollowsAlbumPlacementsOfUploadsAndRetriesARecordReadThatFailed) {
  // This node's upload: seen at once.
  const server::RecordingFingerprints opening =
      catalogue_.AddRecording(Recording("Opening", "Album", 1));
  const int64_t albumId = sqlite_->AlbumsOfSong(opening.songId).at(0).id;
  store_.Switch(Mode::kDown);
  EXPECT_EQ(Titles(catalogue_.TracksOfAlbum(albumId)), (std::vector<std::string>{"Opening 1"}));
  store_.Switch(Mode::kUp);
  ASSERT_EQ(Poll(), 1u);  // the poll meets it too

  // Another node's upload on the same album, polled while record reads fail.
  const int64_t closing = sqlite_->AddRecording(Recording("Closing", "Album", 2)).songId;
  store_.Switch(Mode::kRecordsFail);
  ASSERT_EQ(Poll(), 1u);
  EXPECT_EQ(catalogue_.Songs(), 1u);
  // The next poll, with nothing new, reads the pending song's records.
  store_.Switch(Mode::kUp);
  ASSERT_EQ(Poll(), 0u);

  store_.Switch(Mode::kDown);
  EXPECT_EQ(catalogue_.Songs(), 2u);
  EXPECT_EQ(catalogue_.FindSong(closing)->title, "Closing");
  EXPECT_EQ(Titles(catalogue_.TracksOfAlbum(albumId)),
            (std::vector<std::string>{"Opening 1", "Closing 2"}));

  // An upload that moves a song on its album (same title and artist, new
  // track number) moves it in memory too.
  store_.Switch(Mode::kUp);
  catalogue_.AddRecording(Recording("Opening", "Album", 3));
  store_.Switch(Mode::kDown);
  EXPECT_EQ(Titles(catalogue_.TracksOfAlbum(albumId)),
            (std::vector<std::string>{"Closing 2", "Opening 3"}));
  EXPECT_EQ(catalogue_.AlbumsOfSong(opening.songId).at(0).trackNumber, 3);
}

TEST_F(ResidentCatalogueTest, AnUploadRefusedByTheStoreLeavesNothingBehind) {
  store_.Switch(Mode::kDown);
  EXPECT_THROW(catalogue_.AddRecording(Recording("Lost", nullptr, -1)), server::StoreError);
  EXPECT_EQ(catalogue_.Songs(), 0u);
  EXPECT_EQ(catalogue_.Recordings(), 0u);
  EXPECT_EQ(catalogue_.StoreErrors(), 1u);
}

}  // namespace
}  // namespace klyra::test
