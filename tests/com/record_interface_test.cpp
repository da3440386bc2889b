#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/progress.h"
#include "com_fixture.h"

namespace klyra::test {
namespace {

using RecordInterfaceTest = ComClientFixture;

struct NumberCase {
  int slot;
  int32_t expected;
};

struct TextCase {
  int slot;
  std::function<FakeText&(FakeSong&)> field;
};

TEST_F(RecordInterfaceTest, SongNumbersThroughTheirSlots) {
  ISong* song = OneSong();
  FakeSong* record = static_cast<FakeSong*>(core_->results[0]);
  record->songNumber = 9;
  for (const NumberCase& c : std::vector<NumberCase>{{KLYRA_COM_SONG_GET_CONFIDENCE, 80},
                                                     {KLYRA_COM_SONG_GET_DURATION, 215000},
                                                     {KLYRA_COM_SONG_GET_SONG_NUMBER, 9},
                                                     {KLYRA_COM_SONG_GET_POSITION, 1200}}) {
    KlyraHResult result;
    EXPECT_EQ(NumberFromSlot(song, c.slot, &result), c.expected) << c.slot;
    EXPECT_EQ(result, KLYRA_S_OK) << c.slot;
    EXPECT_EQ(Call(song, c.slot, static_cast<int32_t*>(nullptr)), KLYRA_E_POINTER);
  }
  record->songNumber = -1;  // not given: stored, and S_FALSE
  KlyraHResult result;
  EXPECT_EQ(NumberFromSlot(song, KLYRA_COM_SONG_GET_SONG_NUMBER, &result), -1);
  EXPECT_EQ(result, KLYRA_S_FALSE);
}

TEST_F(RecordInterfaceTest, SongTextsGivenAndNotGiven) {
  ISong* song = OneSong();
  FakeSong& record = *static_cast<FakeSong*>(core_->results[0]);
  const std::vector<TextCase> cases = {
      {KLYRA_COM_SONG_GET_TITLE, [](FakeSong& s) -> FakeText& { return s.title; }},
      {KLYRA_COM_SONG_GET_ARTIST, [](FakeSong& s) -> FakeText& { return s.artist; }},
      {KLYRA_COM_SONG_GET_GENRE, [](FakeSong& s) -> FakeText& { return s.genre; }},
      {KLYRA_COM_SONG_GET_ISRC, [](FakeSong& s) -> FakeText& { return s.isrc; }},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.slot);
    KlyraHResult result;
    c.field(record) = "Ni\xf1o \x80 Caf\xe9";
    const ReceivedText given = TextFromSlot(song, c.slot, &result);
    EXPECT_EQ(result, KLYRA_S_OK);
    EXPECT_EQ(given.chars, u"Ni\u00f1o \u20ac Caf\u00e9");
    c.field(record).reset();
    const ReceivedText absent = TextFromSlot(song, c.slot, &result);
    EXPECT_EQ(result, KLYRA_S_FALSE);
    EXPECT_FALSE(absent.null);
    EXPECT_TRUE(absent.chars.empty());
  }
}

TEST_F(RecordInterfaceTest, SongAnswersSongButNotTrack) {
  ISong* song = OneSong();
  void* out = nullptr;
  EXPECT_EQ(Call(song, KLYRA_COM_QUERY_INTERFACE, &IID_ISong, &out), KLYRA_S_OK);
  EXPECT_EQ(out, song);
  EXPECT_EQ(Call(song, KLYRA_COM_QUERY_INTERFACE, &KLYRA_IID_IUnknown, &out), KLYRA_S_OK);
  EXPECT_EQ(out, song);
  EXPECT_EQ(ReleaseSlot(song), 2u);
  EXPECT_EQ(ReleaseSlot(song), 1u);  // the song list's own reference remains
  for (const KlyraGuid* refused : {&IID_ITrack, &IID_IAlbum, &IID_IIdentificationClient}) {
    out = song;
    EXPECT_EQ(Call(song, KLYRA_COM_QUERY_INTERFACE, refused, &out), KLYRA_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
}

// Lets the song's next QueryAlbums answer count albums.
std::vector<FakeAlbum*> NextAlbums(FakeSong& record, int count) {
  std::vector<FakeAlbum*> made;
  for (int i = 0; i < count; ++i) {
    made.push_back(new FakeAlbum);
    made.back()->trackNumber = i;
  }
  record.nextAlbums = made;
  return made;
}

TEST_F(RecordInterfaceTest, QueryAlbumsRebuildsOnlyOnSuccess) {
  ISong* song = OneSong();
  FakeSong& record = *static_cast<FakeSong*>(core_->results[0]);
  NextAlbums(record, 2);
  EXPECT_EQ(Call(song, KLYRA_COM_SONG_QUERY_ALBUMS), 0);
  KlyraHResult result;
  EXPECT_EQ(NumberFromSlot(song, KLYRA_COM_SONG_GET_ALBUM_COUNT, &result), 2);
  IAlbum* second = nullptr;
  ASSERT_EQ(Call(song, KLYRA_COM_SONG_GET_ALBUM, int32_t{1}, &second), KLYRA_S_OK);
  EXPECT_EQ(NumberFromSlot(second, KLYRA_COM_ALBUM_GET_TRACK_NUMBER, &result), 1);

  for (const auto& [code, mapped] :
       std::vector<std::pair<int32_t, KlyraHResult>>{{8, 8}, {9, 8}, {5, 5}, {11, 11}}) {
    record.queryCode = code;
    EXPECT_EQ(Call(song, KLYRA_COM_SONG_QUERY_ALBUMS), mapped);
    EXPECT_EQ(NumberFromSlot(song, KLYRA_COM_SONG_GET_ALBUM_COUNT, &result), 2);
    IAlbum* again = nullptr;
    EXPECT_EQ(Call(song, KLYRA_COM_SONG_GET_ALBUM, int32_t{1}, &again), KLYRA_S_OK);
    EXPECT_EQ(again, second);
  }
  IAlbum* untouched = second;
  EXPECT_EQ(Call(song, KLYRA_COM_SONG_GET_ALBUM, int32_t{2}, &untouched), KLYRA_S_FALSE);
  EXPECT_EQ(Call(song, KLYRA_COM_SONG_GET_ALBUM, int32_t{-1}, &untouched), KLYRA_S_FALSE);
  EXPECT_EQ(untouched, second);

  record.queryCode = 0;  // an empty answer empties the list
  EXPECT_EQ(Call(song, KLYRA_COM_SONG_QUERY_ALBUMS), 0);
  EXPECT_EQ(NumberFromSlot(song, KLYRA_COM_SONG_GET_ALBUM_COUNT, &result), 0);
}

TEST_F(RecordInterfaceTest, NewWrappersStartWithEmptyAlbumLists) {
  ISong* song = OneSong();
  NextAlbums(*static_cast<FakeSong*>(core_->results[0]), 1);
  ASSERT_EQ(Call(song, KLYRA_COM_SONG_QUERY_ALBUMS), 0);
  core_->identifyCode = 7;  // records kept, wrappers new
  ASSERT_EQ(IdentifyFile(u"a.wav", 1), 7);
  KlyraHResult result;
  EXPECT_EQ(NumberFromSlot(Result(0), KLYRA_COM_SONG_GET_ALBUM_COUNT, &result), 0);
}

TEST_F(RecordInterfaceTest, SongListenerReachesTheRecord) {
  ISong* song = OneSong();
  FakeSong& record = *static_cast<FakeSong*>(core_->results[0]);
  RecordingCallback callback;
  callback.stopAt = 5;
  ASSERT_EQ(Call(song, KLYRA_COM_SONG_SET_LISTENER, &callback), KLYRA_S_OK);
  ASSERT_NE(record.listener, nullptr);
  EXPECT_FALSE(AskToProceed(record.listener, 5));
  EXPECT_EQ(callback.stages, std::vector<int32_t>{5});
  ASSERT_EQ(Call(song, KLYRA_COM_SONG_SET_LISTENER, static_cast<IProgressCallback*>(nullptr)),
            KLYRA_S_OK);
  EXPECT_EQ(record.listener, DefaultListener());
}

TEST_F(RecordInterfaceTest, VerifyForwardsAndIsNotMapped) {
  ISong* song = OneSong();
  FakeSong& record = *static_cast<FakeSong*>(core_->results[0]);
  const int16_t samples[3] = {5, 6, 7};
  int32_t matched = -5, position = -5;
  EXPECT_EQ(Call(song, KLYRA_COM_SONG_VERIFY, samples, int32_t{3}, int32_t{11025}, int32_t{100},
                 int32_t{200}, &matched, &position),
            0);
  EXPECT_EQ(record.verifyArgs, (std::vector<int32_t>{3, 11025, 100, 200}));
  EXPECT_EQ(matched, 1);
  EXPECT_EQ(position, 777);
  record.verifyCode = 9;
  EXPECT_EQ(Call(song, KLYRA_COM_SONG_VERIFY, samples, int32_t{3}, int32_t{11025}, int32_t{0},
                 int32_t{0}, &matched, &position),
            9);
  EXPECT_EQ(Call(song, KLYRA_COM_SONG_VERIFY, samples, int32_t{3}, int32_t{11025}, int32_t{0},
                 int32_t{0}, static_cast<int32_t*>(nullptr), &position),
            KLYRA_E_POINTER);
}

// An album wrapper of the first song, whose record gets the given tracks.
struct AlbumUnderTest {
  IAlbum* album = nullptr;
  FakeAlbum* record = nullptr;
};

AlbumUnderTest FirstAlbum(ISong* song, FakeSong& songRecord) {
  AlbumUnderTest made;
  made.record = NextAlbums(songRecord, 1)[0];
  EXPECT_EQ(Call(song, KLYRA_COM_SONG_QUERY_ALBUMS), 0);
  EXPECT_EQ(Call(song, KLYRA_COM_SONG_GET_ALBUM, int32_t{0}, &made.album), KLYRA_S_OK);
  return made;
}

TEST_F(RecordInterfaceTest, AlbumTextsAndNumbers) {
  ISong* song = OneSong();
  const AlbumUnderTest album = FirstAlbum(song, *static_cast<FakeSong*>(core_->results[0]));
  album.record->country = "\xd6sterreich";
  album.record->albumType.reset();
  album.record->trackNumber = 11;
  const std::vector<std::pair<int, ReceivedText>> texts = {
      {KLYRA_COM_ALBUM_GET_TITLE, {false, u"Album"}},
      {KLYRA_COM_ALBUM_GET_ARTIST, {false, u"Album Artist"}},
      {KLYRA_COM_ALBUM_GET_EAN, {false, u"4006381333931"}},
      {KLYRA_COM_ALBUM_GET_STREET_DATE, {false, u"2001-05-07"}},
      {KLYRA_COM_ALBUM_GET_COUNTRY, {false, u"\u00d6sterreich"}},
  };
  for (const auto& [slot, expected] : texts) {
    KlyraHResult result;
    EXPECT_EQ(TextFromSlot(album.album, slot, &result).chars, expected.chars) << slot;
    EXPECT_EQ(result, KLYRA_S_OK) << slot;
  }
  KlyraHResult result;
  const ReceivedText type = TextFromSlot(album.album, KLYRA_COM_ALBUM_GET_ALBUM_TYPE, &result);
  EXPECT_EQ(result, KLYRA_S_FALSE);
  EXPECT_FALSE(type.null);
  EXPECT_EQ(NumberFromSlot(album.album, KLYRA_COM_ALBUM_GET_MEDIA_INDEX, &result), 2);
  EXPECT_EQ(NumberFromSlot(album.album, KLYRA_COM_ALBUM_GET_TRACK_NUMBER, &result), 11);

  void* out = nullptr;
  EXPECT_EQ(Call(album.album, KLYRA_COM_QUERY_INTERFACE, &IID_IAlbum, &out), KLYRA_S_OK);
  EXPECT_EQ(out, album.album);
  ReleaseSlot(album.album);
  EXPECT_EQ(Call(album.album, KLYRA_COM_QUERY_INTERFACE, &IID_ISong, &out), KLYRA_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

TEST_F(RecordInterfaceTest, TracksHaveTwoTablesAndOneCount) {
  ISong* song = OneSong();
  const AlbumUnderTest album = FirstAlbum(song, *static_cast<FakeSong*>(core_->results[0]));
  for (int i = 0; i < 2; ++i) {
    auto* track = new FakeSong;
    track->trackNumber = 7 + i;
    track->mediaIndex = 2;
    track->title = "Track " + std::to_string(i);
    album.record->nextTracks.push_back(track);
  }
  album.record->queryCode = 9;
  EXPECT_EQ(Call(album.album, KLYRA_COM_ALBUM_QUERY_TRACKS), 8);
  KlyraHResult result;
  EXPECT_EQ(NumberFromSlot(album.album, KLYRA_COM_ALBUM_GET_TRACK_COUNT, &result), 0);
  album.record->queryCode = 0;
  EXPECT_EQ(Call(album.album, KLYRA_COM_ALBUM_QUERY_TRACKS), 0);
  EXPECT_EQ(NumberFromSlot(album.album, KLYRA_COM_ALBUM_GET_TRACK_COUNT, &result), 2);

  ISong* track = nullptr;
  ASSERT_EQ(Call(album.album, KLYRA_COM_ALBUM_GET_TRACK, int32_t{1}, &track), KLYRA_S_OK);
  EXPECT_EQ(TextFromSlot(track, KLYRA_COM_SONG_GET_TITLE, &result).chars, u"Track 1");
  ISong* untouched = track;
  EXPECT_EQ(Call(album.album, KLYRA_COM_ALBUM_GET_TRACK, int32_t{2}, &untouched), KLYRA_S_FALSE);
  EXPECT_EQ(untouched, track);

  void* second = nullptr;
  ASSERT_EQ(Call(track, KLYRA_COM_QUERY_INTERFACE, &IID_ITrack, &second), KLYRA_S_OK);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, static_cast<void*>(track));
  EXPECT_EQ(NumberFromSlot(second, KLYRA_COM_TRACK_GET_TRACK_NUMBER, &result), 8);
  EXPECT_EQ(result, KLYRA_S_OK);
  EXPECT_EQ(NumberFromSlot(second, KLYRA_COM_TRACK_GET_MEDIA_INDEX, &result), 2);
  // Both tables share the object: IUnknown from the second is the first.
  void* identity = nullptr;
  ASSERT_EQ(Call(second, KLYRA_COM_QUERY_INTERFACE, &KLYRA_IID_IUnknown, &identity), KLYRA_S_OK);
  EXPECT_EQ(identity, static_cast<void*>(track));
  void* again = nullptr;
  ASSERT_EQ(Call(second, KLYRA_COM_QUERY_INTERFACE, &IID_ITrack, &again), KLYRA_S_OK);
  EXPECT_EQ(again, second);
  EXPECT_EQ(AddRefSlot(track), 5u);  // list, three answers, this one
  EXPECT_EQ(ReleaseSlot(second), 4u);
  EXPECT_EQ(ReleaseSlot(second), 3u);
  EXPECT_EQ(ReleaseSlot(track), 2u);
  EXPECT_EQ(ReleaseSlot(second), 1u);

  // A track kept by the host outlives the album's next track list.
  AddRefSlot(second);
  album.record->nextTracks.push_back(new FakeSong);
  ASSERT_EQ(Call(album.album, KLYRA_COM_ALBUM_QUERY_TRACKS), 0);
  EXPECT_EQ(NumberFromSlot(second, KLYRA_COM_TRACK_GET_TRACK_NUMBER, &result), 8);
  const int before = FakeLiveCount();
  EXPECT_EQ(ReleaseSlot(second), 0u);  // through the second table
  EXPECT_EQ(FakeLiveCount(), before - 1);
}

}  // namespace
}  // namespace klyra::test
