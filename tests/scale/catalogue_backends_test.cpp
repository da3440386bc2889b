// The catalogue's two backends side by side: SQLite (one node) and
// PostgreSQL (shared by several). The same writes must read back the same,
// byte for byte, on both, and two nodes writing at once must share one
// numbering of recordings.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>

#include "postgres_cluster.h"
#include "server/catalogue/catalogue_store.h"
#include "support/temp_dir.h"

namespace klyra::test {
namespace {

using server::CatalogueStore;
using server::NewRecording;
using server::RecordingFingerprints;

enum class Backend { kSqlite, kPostgres };

// count frames of pseudo-random rows, different for each seed.
std::vector<uint8_t> Frames(uint32_t seed, size_t count) {
  // One frame takes kFingerprintBands bytes, so count frames fill count times that many.
  std::vector<uint8_t> bytes(count * server::kFingerprintBands);
  // Multiplying by an odd number and adding 1 is one-to-one in 32 bits, so different seeds start
  // from different states; seed 0 starts from 1.
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    // Takes the top byte, because the low bits of such a generator repeat after short periods.
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

NewRecording Recording(std::optional<std::string> title, std::optional<std::string> artist,
                       std::vector<std::vector<uint8_t>> phases) {
  // The uploader stays unset, so a recording made here counts as an import unless the test sets
  // one. The outer vector of phases holds one block of frames per phase.
  NewRecording recording;
  recording.song.title = std::move(title);
  recording.song.artist = std::move(artist);
  recording.source = "upload";
  recording.phases = std::move(phases);
  return recording;
}

// Recordings visited by ForEachRecordingAfter in pages of limit.
std::vector<RecordingFingerprints> AllRecordings(CatalogueStore& store, size_t limit) {
  std::vector<RecordingFingerprints> seen;
  // Starts after id 0, and each page goes on after the id the previous one returned.
  for (int64_t last = 0;;) {
    const int64_t next = store.ForEachRecordingAfter(
        last, limit, [&](const RecordingFingerprints& recording) { seen.push_back(recording); });
    // A page that visits nothing returns the id it was given, which ends the loop. A page shorter
    // than limit does not end it, so one more empty page is read.
    if (next == last) return seen;
    // The returned id must be that of the last recording visited, or the next page would skip or
    // repeat some.
    EXPECT_EQ(next, seen.back().recordingId);
    last = next;
  }
}

class CatalogueBackendTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::kPostgres) {
      // A cluster is started just for the PostgreSQL runs; in the SQLite runs cluster_ stays null,
      // and Open does not touch it.
      cluster_ = std::make_unique<PostgresCluster>();
      cluster_->CreateDatabase("catalogue");
    }
  }

  // The test's catalogue; every call opens it once more, as another node.
  std::unique_ptr<CatalogueStore> Open() {
    return GetParam() == Backend::kPostgres ? server::OpenPostgresStore(cluster_->Uri("catalogue"))
                                            : server::OpenSqliteStore(dir_.File("catalogue.db"));
  }

  TempDir dir_;
  std::unique_ptr<PostgresCluster> cluster_;
};

TEST_P(CatalogueBackendTest, RecordsReadBackByteForByte) {
  const std::unique_ptr<CatalogueStore> store = Open();
  // 8-bit texts in a client's code page and XML specials stay as they came.
  const std::string title = "Caf\xe9 & <Bar>";
  const std::string artist = "\xc4rger";
  // Two phases of 50 frames each. The sums in the statistics below depend on the frame counts
  // chosen here.
  NewRecording first = Recording(title, artist, {Frames(1, 50), Frames(2, 50)});
  first.song.genre = "Rock";
  first.song.durationMs = 201000;
  first.album = "Alb\xfcm";
  first.releaseDate = "2001";
  first.trackNumber = 3;
  first.mediaIndex = 1;
  const RecordingFingerprints a = store->AddRecording(first);
  const RecordingFingerprints b = store->AddRecording(Recording(title, artist, {Frames(3, 40)}));
  // Another title by the same artist on the same album: a new song that has to join the existing
  // album.
  NewRecording second = Recording("Second", artist, {Frames(4, 30)});
  second.album = "Alb\xfcm";
  second.trackNumber = 1;
  second.mediaIndex = 1;
  const RecordingFingerprints c = store->AddRecording(second);
  // Without title and artist there is nothing to match, but the recording must still be stored,
  // under a song of its own.
  const RecordingFingerprints untitled =
      store->AddRecording(Recording(std::nullopt, std::nullopt, {Frames(5, 20)}));

  EXPECT_LT(a.recordingId, b.recordingId);
  EXPECT_LT(b.recordingId, c.recordingId);
  EXPECT_EQ(b.songId, a.songId) << "same title and artist: same song";
  EXPECT_EQ(a.ordinal, 1);
  EXPECT_EQ(b.ordinal, 2);
  EXPECT_NE(c.songId, a.songId);
  EXPECT_NE(untitled.songId, c.songId);

  const std::optional<server::CatalogueSong> song = store->FindSong(a.songId);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->title, title);
  EXPECT_EQ(song->artist, artist);
  EXPECT_EQ(song->genre, "Rock");
  EXPECT_EQ(song->isrc, std::nullopt);
  EXPECT_EQ(song->durationMs, 201000);
  const std::optional<server::CatalogueSong> none = store->FindSong(untitled.songId);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->title, std::nullopt);
  // A duration that was not given reads back as -1, whereas missing texts read back as nullopt.
  EXPECT_EQ(none->durationMs, -1);
  // This test stores three songs, so an id 100 further on is meant to name none.
  EXPECT_FALSE(store->FindSong(untitled.songId + 100));

  EXPECT_EQ(store->RecordingCount(a.songId), 2);
  EXPECT_EQ(store->RecordingCount(c.songId), 1);
  EXPECT_EQ(store->RecordingCount(untitled.songId + 100), 0);

  const std::vector<server::AlbumRecord> albums = store->AlbumsOfSong(a.songId);
  // The second recording of the song was added without an album, so the song still has one album,
  // with the track data of the first recording.
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(albums[0].title, "Alb\xfcm");
  EXPECT_EQ(albums[0].artist, artist);
  EXPECT_EQ(albums[0].streetDate, "2001");
  EXPECT_EQ(albums[0].trackNumber, 3);
  EXPECT_EQ(albums[0].mediaIndex, 1);
  EXPECT_EQ(store->AlbumsOfSong(c.songId).size(), 1u) << "same album title and artist";
  EXPECT_TRUE(store->AlbumsOfSong(untitled.songId).empty());
  ASSERT_TRUE(store->FindAlbum(albums[0].id));
  EXPECT_EQ(store->FindAlbum(albums[0].id)->title, "Alb\xfcm");
  EXPECT_FALSE(store->FindAlbum(albums[0].id + 100));

  const std::vector<server::AlbumTrack> tracks = store->TracksOfAlbum(albums[0].id);
  ASSERT_EQ(tracks.size(), 2u);
  // Tracks come by track number, not by time of storing: the song added later has track 1 and
  // precedes track 3.
  EXPECT_EQ(tracks[0].song.title, "Second");
  EXPECT_EQ(tracks[0].trackNumber, 1);
  EXPECT_EQ(tracks[1].song.title, title);
  EXPECT_EQ(tracks[1].trackNumber, 3);

  const server::CatalogueStats stats = store->Stats();
  EXPECT_EQ(stats.songs, 3);
  EXPECT_EQ(stats.recordings, 4);
  EXPECT_EQ(stats.albums, 1);
  // Frames are counted once per recording, however many phases it has: 50 + 40 + 30 + 20 = 140.
  // The bytes below count both phases of the first recording, so they cover 190 rows.
  EXPECT_EQ(stats.frames, 50 + 40 + 30 + 20);
  EXPECT_EQ(stats.fingerprintBytes, (50 + 50 + 40 + 30 + 20) * server::kFingerprintBands);

  const std::vector<server::SongListing> listing = store->ListSongs();
  ASSERT_EQ(listing.size(), 3u);
  // The listing follows the order in which the songs were first stored; the untitled one, last,
  // has no album.
  EXPECT_EQ(listing[0].song.title, title);
  EXPECT_EQ(listing[0].recordings, 2);
  EXPECT_EQ(listing[0].album, "Alb\xfcm");
  EXPECT_EQ(listing[2].album, std::nullopt);
}

TEST_P(CatalogueBackendTest, UploadersOwnTheirSongsAndAlbums) {
  const std::unique_ptr<CatalogueStore> store = Open();
  // The three uploads differ just in uploader, track and frames, so any split between songs or
  // albums comes from the uploader.
  const auto upload = [&](const char* uploader, int32_t track, uint32_t seed) {
    NewRecording recording = Recording("Title", "Artist", {Frames(seed, 10)});
    recording.song.uploader = uploader;
    recording.album = "Album";
    recording.trackNumber = track;
    recording.mediaIndex = 1;
    return store->AddRecording(recording);
  };
  const RecordingFingerprints own = upload("alice", 1, 1);
  const RecordingFingerprints other = upload("mallory", 9, 2);
  const RecordingFingerprints again = upload("alice", 2, 3);
  // Equal title and artist are not enough to join a song: the uploader must match too. Otherwise
  // one client could add recordings to another's song.
  EXPECT_NE(other.songId, own.songId);
  EXPECT_EQ(again.songId, own.songId);
  EXPECT_EQ(store->FindSong(other.songId)->uploader, "mallory");
  const std::vector<server::AlbumRecord> albums = store->AlbumsOfSong(own.songId);
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(albums[0].uploader, "alice");
  // Alice's second upload changes her track from 1 to 2, while Mallory's track 9, uploaded in
  // between, must leave no trace on this album.
  EXPECT_EQ(albums[0].trackNumber, 2) << "the owner may move its own track";
  // The track was moved, not added a second time.
  EXPECT_EQ(store->TracksOfAlbum(albums[0].id).size(), 1u);
  // The album is kept apart by uploader as well, though title and artist are the same.
  EXPECT_NE(store->AlbumsOfSong(other.songId).at(0).id, albums[0].id);

  // Imports (no uploader) join imports only.
  const RecordingFingerprints imported =
      store->AddRecording(Recording("Title", "Artist", {Frames(4, 10)}));
  EXPECT_NE(imported.songId, own.songId);
  EXPECT_EQ(store->FindSong(imported.songId)->uploader, std::nullopt);
}

TEST_P(CatalogueBackendTest, ClientsSongsAndContentAreManaged) {
  const std::unique_ptr<CatalogueStore> store = Open();
  store->SetClient({"bob", false});
  store->SetClient({"alice", true});
  // Replaces the first entry for bob, so the list holds two clients, not three.
  store->SetClient({"bob", true});
  const std::vector<server::ClientRecord> clients = store->ListClients();
  ASSERT_EQ(clients.size(), 2u);
  // Ordered by id, not by time of setting: bob was set first.
  EXPECT_EQ(clients[0].id, "alice");
  EXPECT_TRUE(clients[1].mayUpload) << "set again: replaced";
  EXPECT_FALSE(store->FindClient("carol"));
  EXPECT_TRUE(store->RemoveClient("bob"));
  EXPECT_FALSE(store->RemoveClient("bob"));
  EXPECT_FALSE(store->FindClient("bob"));

  NewRecording recording = Recording("Old", "Someone", {Frames(1, 10)});
  recording.contentHash = "xxh3-128:1234";
  recording.album = "Only";
  // Stored with a content hash and an album so that removing the song can be seen to remove both;
  // the second song has neither and must survive.
  const RecordingFingerprints kept = store->AddRecording(recording);
  const RecordingFingerprints gone =
      store->AddRecording(Recording("Gone", "Someone", {Frames(2, 10)}));
  EXPECT_TRUE(store->HasContent("xxh3-128:1234"));
  EXPECT_FALSE(store->HasContent("xxh3-128:5678"));

  // nullopt leaves a field as it is: the title changes and the artist stays.
  EXPECT_TRUE(store->RetagSong(kept.songId, std::string("New"), std::nullopt));
  EXPECT_EQ(store->FindSong(kept.songId)->title, "New");
  EXPECT_EQ(store->FindSong(kept.songId)->artist, "Someone");
  EXPECT_FALSE(store->RetagSong(gone.songId + 100, std::string("X"), std::nullopt));

  EXPECT_TRUE(store->RemoveSong(kept.songId));
  // The result tells whether there was a song to remove, so the second call gives false.
  EXPECT_FALSE(store->RemoveSong(kept.songId));
  EXPECT_FALSE(store->FindSong(kept.songId));
  // The hash goes with the song; if it stayed, the same content would still be reported as
  // present.
  EXPECT_FALSE(store->HasContent("xxh3-128:1234"));
  EXPECT_EQ(store->Stats().albums, 0) << "the album held only that song";
  EXPECT_EQ(store->Stats().recordings, 1);
  const std::vector<RecordingFingerprints> left = AllRecordings(*store, 10);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].recordingId, gone.recordingId);
}

TEST_P(CatalogueBackendTest, RecordingsArePagedInIdOrderWithTheirFrames) {
  const std::unique_ptr<CatalogueStore> store = Open();
  std::vector<RecordingFingerprints> added;
  for (uint32_t i = 0; i < 5; ++i) {
    // Titles repeat after three, so the loop stores "song 0", 1, 2, 0, 1. The seeds 10 * i and 10
    // * i + 1 give every phase its own bytes, so swapped phases or recordings would be noticed.
    added.push_back(store->AddRecording(Recording("song " + std::to_string(i % 3), std::nullopt,
                                                  {Frames(10 * i, 12), Frames(10 * i + 1, 12)})));
  }
  // Five recordings in pages of 1, of 2 (2, 2, 1) and in one page larger than the whole: the page
  // size must not change what is seen.
  for (const size_t limit : {size_t{1}, size_t{2}, size_t{64}}) {
    const std::vector<RecordingFingerprints> seen = AllRecordings(*store, limit);
    ASSERT_EQ(seen.size(), added.size()) << "pages of " << limit;
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].recordingId, added[i].recordingId);
      EXPECT_EQ(seen[i].songId, added[i].songId);
      EXPECT_EQ(seen[i].ordinal, added[i].ordinal);
      EXPECT_EQ(seen[i].phases, added[i].phases);
    }
  }
  const int64_t last = added.back().recordingId;
  // Starting from the last id must visit nothing and return that same id, which is how callers
  // recognise the end.
  EXPECT_EQ(store->ForEachRecordingAfter(last, 10,
                                         [](const RecordingFingerprints&) {
                                           ADD_FAILURE() << "nothing lies after the last recording";
                                         }),
            last);
}

TEST_P(CatalogueBackendTest, ShardsReadOnlyTheRecordingsOfTheirSongs) {
  const std::unique_ptr<CatalogueStore> store = Open();
  std::vector<RecordingFingerprints> added;
  // Seven songs, some with a second recording stored later.
  for (uint32_t i = 0; i < 10; ++i) {
    // Recordings 7, 8 and 9 repeat the titles of 0, 1 and 2, so recordings of one song do not lie
    // next to each other. Seeds i and i + 50 do not overlap for i below 10.
    added.push_back(store->AddRecording(
        Recording("song " + std::to_string(i % 7), "artist", {Frames(i, 6), Frames(i + 50, 6)})));
  }
  // Each case is a shard count and the indexes wanted. One shard of one takes in everything, and
  // {4, {1, 3}} reads two shards in a single pass.
  const std::vector<server::SongShards> cases = {{1, {0}}, {2, {0}}, {2, {1}},  {4, {1, 3}},
                                                 {3, {2}}, {8, {7}}, {16, {15}}};
  for (const server::SongShards& shards : cases) {
    std::vector<RecordingFingerprints> expected;
    for (const RecordingFingerprints& recording : added) {
      // A song belongs to shard songId % count: with count 4, song 7 is in shard 3 and is expected
      // for {1, 3}, while song 6 is in shard 2 and is not.
      if (recording.songId % shards.count == shards.indexes[0] ||
          (shards.indexes.size() > 1 && recording.songId % shards.count == shards.indexes[1])) {
        expected.push_back(recording);
      }
    }
    for (const size_t limit : {size_t{1}, size_t{3}, size_t{64}}) {
      std::vector<RecordingFingerprints> seen;
      for (int64_t last = 0;;) {
        const int64_t next = store->ForEachRecordingOfShardsAfter(
            last, limit, shards,
            [&](const RecordingFingerprints& recording) { seen.push_back(recording); });
        // Shards without recordings return 0 at once, and nothing has been seen, as expected then.
        if (next == last) break;
        // The position has to be the last recording visited, also where recordings of other shards
        // lie between two pages.
        ASSERT_EQ(next, seen.back().recordingId);
        last = next;
      }
      ASSERT_EQ(seen.size(), expected.size()) << shards.count << " pages of " << limit;
      for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].recordingId, expected[i].recordingId);
        EXPECT_EQ(seen[i].songId, expected[i].songId);
        EXPECT_EQ(seen[i].phases, expected[i].phases);
      }
    }
  }
}

TEST_P(CatalogueBackendTest, NodesWritingAtOnceShareOneGaplessNumbering) {
  constexpr int kWriters = 4;
  constexpr int kEach = 12;
  std::vector<std::unique_ptr<CatalogueStore>> nodes;
  // Two stores opened on one database stand for two nodes; numbering kept in the memory of one
  // store would collide here.
  nodes.push_back(Open());
  nodes.push_back(Open());
  // One list per writer, made before the threads start, so that each thread appends to its own
  // list without a lock.
  std::vector<std::vector<RecordingFingerprints>> written(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kEach; ++i) {
        // Three songs that every writer adds recordings to.
        written[w].push_back(
            nodes[w % 2]->AddRecording(Recording("shared " + std::to_string(i % 3), "both",
                                                 {Frames(static_cast<uint32_t>(w * 100 + i), 8)})));
      }
    });
  }
  // The lists may be read only once the writers have ended.
  for (std::thread& writer : writers) writer.join();

  std::map<int64_t, std::vector<int32_t>> ordinals;
  std::vector<int64_t> ids;
  for (const auto& list : written) {
    for (const RecordingFingerprints& recording : list) {
      ids.push_back(recording.recordingId);
      ordinals[recording.songId].push_back(recording.ordinal);
    }
  }
  // The writers' ids interleave, so they are sorted before neighbours are compared. A repeated id
  // would show as a difference of 0, a lost one as 2.
  std::sort(ids.begin(), ids.end());
  for (size_t i = 1; i < ids.size(); ++i)
    EXPECT_EQ(ids[i], ids[i - 1] + 1) << "ids unique and gapless";
  // Writers race to create the same three songs; a lookup and insert that were not one step could
  // store a title twice.
  EXPECT_EQ(ordinals.size(), 3u) << "no song stored twice";
  for (auto& [song, numbers] : ordinals) {
    std::sort(numbers.begin(), numbers.end());
    // Each writer adds 12 / 3 = 4 recordings to a song, so four writers give 16, whose ordinals
    // must be 1 to 16 without repeats or gaps.
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int32_t>(i + 1));
  }
  // Read through the second node, which must also see what was written through the first.
  const std::vector<RecordingFingerprints> seen = AllRecordings(*nodes[1], 64);
  ASSERT_EQ(seen.size(), ids.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].recordingId, ids[i]);
}

INSTANTIATE_TEST_SUITE_P(Backends, CatalogueBackendTest,
                         ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           // Gives the runs readable names; GoogleTest accepts letters, digits and
                           // underscores in them.
                           return info.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace klyra::test
