// What the C layer adds to the tables: handles that keep their records
// alive, lists read outside their range, the refusal of channel counts
// other than 1 and 2 and how it gives way to the table's next message, and
// the settings function with plain arguments.
#include <functional>
#include <string>
#include <vector>

#include "capi_fixture.h"

namespace klyra::test {
namespace {

constexpr int32_t kRate = 11025;

class CapiHandles : public ::testing::Test {
 protected:
  void Serve(std::vector<std::string> bodies) {
    std::vector<Script> scripts;
    for (const std::string& body : bodies) scripts.push_back(Script().Send(Ok(body)));
    server_ = std::make_unique<LoopbackServer>(std::move(scripts));
    PointAtServer(server_->Port());
  }
  int32_t Identify(klyra_client_t* client) {
    return klyra_client_identify_samples(client, samples_.data(),
                                         static_cast<int32_t>(samples_.size()), 1, kRate, 0, 0, 1);
  }

  std::vector<int16_t> samples_ = Tone(2.0, kRate);
  std::unique_ptr<LoopbackServer> server_;
};

TEST_F(CapiHandles, RecordsOutliveTheNextIdentificationAndTheirOwners) {
  Serve({kFullSongs, Envelope("0", "<RESULTLIST><SONG><TIT2>Other</TIT2></SONG></RESULTLIST>"),
         kFullAlbum});
  Owned<klyra_client_t> client = NewCapiClient();
  ASSERT_EQ(Identify(client.get()), KLYRA_OK);
  Owned<klyra_song_t> first(klyra_client_result(client.get(), 0));
  ASSERT_EQ(Identify(client.get()), KLYRA_OK);
  EXPECT_EQ(klyra_client_result_count(client.get()), 1);
  EXPECT_EQ(Taken(klyra_song_title(first.get())), "Harbour Lights");

  client.reset();
  ASSERT_EQ(klyra_song_query_albums(first.get()), KLYRA_OK);
  Owned<klyra_album_t> album(klyra_song_album(first.get(), 0));
  first.reset();
  EXPECT_EQ(Taken(klyra_album_title(album.get())), "Tides");
}

TEST_F(CapiHandles, OutsideTheListsThereIsNoHandle) {
  Serve({kFullSongs, kFullAlbum, kFullTracks});
  Owned<klyra_client_t> client = NewCapiClient();
  EXPECT_EQ(klyra_client_result(client.get(), 0), nullptr);
  ASSERT_EQ(Identify(client.get()), KLYRA_OK);
  EXPECT_EQ(klyra_client_result(client.get(), -1), nullptr);
  EXPECT_EQ(klyra_client_result(client.get(), 2), nullptr);
  Owned<klyra_song_t> song(klyra_client_result(client.get(), 0));
  // A match is no track.
  EXPECT_EQ(klyra_song_track_number(song.get()), -1);
  EXPECT_EQ(klyra_song_media_index(song.get()), -1);
  EXPECT_EQ(klyra_song_album(song.get(), 0), nullptr);
  ASSERT_EQ(klyra_song_query_albums(song.get()), KLYRA_OK);
  EXPECT_EQ(klyra_song_album(song.get(), 1), nullptr);
  Owned<klyra_album_t> album(klyra_song_album(song.get(), 0));
  ASSERT_EQ(klyra_album_query_tracks(album.get()), KLYRA_OK);
  EXPECT_EQ(klyra_album_track(album.get(), 2), nullptr);
  Owned<klyra_song_t> track(klyra_album_track(album.get(), 1));
  EXPECT_EQ(klyra_song_track_number(track.get()), 11);
  EXPECT_EQ(klyra_song_media_index(track.get()), 2);

  // Null is accepted by every release function and by klyra_free.
  klyra_client_release(nullptr);
  klyra_song_release(nullptr);
  klyra_album_release(nullptr);
  klyra_upload_release(nullptr);
  klyra_free(nullptr);
}

TEST_F(CapiHandles, ChannelCountsOtherThanOneAndTwoAreRefusedUntilTheTableWritesAgain) {
  Serve({kFullSongs});
  Owned<klyra_client_t> client = NewCapiClient();
  ASSERT_EQ(Identify(client.get()), KLYRA_OK);
  for (int32_t channels : {0, 3, -1}) {
    EXPECT_EQ(
        klyra_client_identify_samples(client.get(), samples_.data(), 10, channels, kRate, 0, 0, 1),
        KLYRA_USAGE_ERROR);
  }
  EXPECT_EQ(Taken(klyra_client_error_message(client.get())),
            "usage error in klyra_client_identify_samples:channels must be 1 or 2");
  // The refusal ran nothing: the matches are still there.
  EXPECT_EQ(klyra_client_result_count(client.get()), 2);

  Owned<klyra_song_t> song(klyra_client_result(client.get(), 0));
  int32_t matched = -5;
  EXPECT_EQ(klyra_song_verify(song.get(), samples_.data(), 10, 6, kRate, 0, 0, &matched, nullptr),
            KLYRA_USAGE_ERROR);
  EXPECT_EQ(matched, -5);
  EXPECT_EQ(Taken(klyra_song_error_message(song.get())),
            "usage error in klyra_song_verify:channels must be 1 or 2");

  Owned<klyra_upload_t> job(klyra_client_upload(client.get()));
  EXPECT_EQ(klyra_upload_feed(job.get(), samples_.data(), 10, 4), KLYRA_USAGE_ERROR);
  EXPECT_EQ(Taken(klyra_upload_error_message(job.get())),
            "usage error in klyra_upload_feed:channels must be 1 or 2");

  // A null path is refused before the table opens anything.
  EXPECT_EQ(klyra_client_identify_file(client.get(), nullptr, 1), KLYRA_USAGE_ERROR);
  EXPECT_EQ(Taken(klyra_client_error_message(client.get())),
            "usage error in klyra_client_identify_file:path is null");

  // The next message the table writes is the one reported (the server has
  // no answer left for the ping).
  EXPECT_EQ(klyra_client_ping(client.get()), KLYRA_NETWORK_ERROR);
  EXPECT_EQ(Taken(klyra_client_error_message(client.get())),
            "KRSerializationException in Ping:Socket read error");
}

// Arguments the tables would pass over without a word (the upload job ignores
// null or negative feeds) or read from nowhere are refused with the usage
// code and a message that names them; the tables' own refusals keep theirs.
TEST_F(CapiHandles, NullAndOutOfRangeArgumentsAreRefused) {
  Serve({kFullSongs});
  Owned<klyra_client_t> client = NewCapiClient();
  ASSERT_EQ(Identify(client.get()), KLYRA_OK);
  Owned<klyra_song_t> song(klyra_client_result(client.get(), 0));
  Owned<klyra_upload_t> job(klyra_client_upload(client.get()));
  klyra_upload_start(job.get(), kRate);
  klyra_client_t* c = client.get();
  klyra_song_t* s = song.get();
  klyra_upload_t* u = job.get();
  const int16_t* none = nullptr;
  const struct {
    const char* name;
    std::function<int32_t()> call;
    std::function<std::string()> message;
    int32_t code;
    const char* expected;
  } cases[] = {
      {"feed null samples", [&] { return klyra_upload_feed(u, none, 10, 1); },
       [&] { return Taken(klyra_upload_error_message(u)); }, KLYRA_USAGE_ERROR,
       "usage error in klyra_upload_feed:samples is null"},
      {"feed null stereo samples", [&] { return klyra_upload_feed(u, none, 10, 2); },
       [&] { return Taken(klyra_upload_error_message(u)); }, KLYRA_USAGE_ERROR,
       "usage error in klyra_upload_feed:samples is null"},
      {"feed negative frames", [&] { return klyra_upload_feed(u, samples_.data(), -1, 1); },
       [&] { return Taken(klyra_upload_error_message(u)); }, KLYRA_USAGE_ERROR,
       "usage error in klyra_upload_feed:frames is negative"},
      {"identify null stereo samples",
       [&] { return klyra_client_identify_samples(c, none, 10, 2, kRate, 0, 0, 1); },
       [&] { return Taken(klyra_client_error_message(c)); }, KLYRA_USAGE_ERROR,
       "usage error in IdentifyAudioInternal:no samples given"},
      {"identify negative frames",
       [&] { return klyra_client_identify_samples(c, samples_.data(), -1, 2, kRate, 0, 0, 1); },
       [&] { return Taken(klyra_client_error_message(c)); }, KLYRA_USAGE_ERROR,
       "usage error in IdentifyAudioInternal:negative sample count"},
      {"verify null samples",
       [&] { return klyra_song_verify(s, none, 10, 2, kRate, 0, 0, nullptr, nullptr); },
       [&] { return Taken(klyra_song_error_message(s)); }, KLYRA_USAGE_ERROR,
       "usage error in Verfy:no samples given"},
      {"negative wait", [&] { return klyra_client_set_max_wait(c, -5); },
       [&] { return Taken(klyra_client_error_message(c)); }, KLYRA_USAGE_ERROR,
       "usage error in klyra_client_set_max_wait:max_wait_ms is negative"},
      {"port above 65535",
       [&] { return klyra_set_service_settings(nullptr, 0, nullptr, 0, nullptr, 65536, 0); },
       [] { return std::string(); }, KLYRA_USAGE_ERROR, ""},
      // Nothing to feed is no error.
      {"feed no samples", [&] { return klyra_upload_feed(u, none, 0, 2); },
       [] { return std::string(); }, KLYRA_OK, ""},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(t.call(), t.code) << t.name;
    EXPECT_EQ(t.message(), t.expected) << t.name;
  }
  // The port was refused: the settings in force still reach the test server.
  EXPECT_EQ(klyra_client_ping(c), KLYRA_NETWORK_ERROR);
  EXPECT_EQ(server_->Connections(), 2u);
}

TEST_F(CapiHandles, ServiceSettingsAsPlainArguments) {
  Serve({Envelope("0")});
  const std::string tooLong(128, 'h');
  EXPECT_EQ(klyra_set_service_settings(nullptr, 0, nullptr, 0, tooLong.c_str(), 1, 0),
            KLYRA_USAGE_ERROR);
  // Nothing changed: the ping still reaches the test server.
  Owned<klyra_client_t> client = NewCapiClient();
  EXPECT_EQ(klyra_client_ping(client.get()), KLYRA_OK);

  const int32_t refused = LoopbackServer::UnusedPort();
  ASSERT_EQ(klyra_set_service_settings("127.0.0.1", refused, "127.0.0.1", refused, "127.0.0.1",
                                       refused, 0),
            KLYRA_OK);
  Owned<klyra_client_t> moved = NewCapiClient();
  EXPECT_EQ(klyra_client_ping(moved.get()), KLYRA_NETWORK_ERROR);
  EXPECT_EQ(server_->Connections(), 1u);
}

TEST_F(CapiHandles, VersionIsTheTablesOwn) {
  Owned<klyra_client_t> client = NewCapiClient();
  IdentificationClient* table = DllFactory2();
  EXPECT_EQ(Taken(klyra_client_version(client.get())), table->GetVersion());
  table->Release();
}

// A song's callback is installed only for its own queries: a second handle
// on the same song, released first, leaves nothing behind.
TEST_F(CapiHandles, SongProgressBelongsToItsHandle) {
  Serve({kFullSongs, kFullAlbum, kFullAlbum});
  Owned<klyra_client_t> client = NewCapiClient();
  ASSERT_EQ(Identify(client.get()), KLYRA_OK);
  Owned<klyra_song_t> song(klyra_client_result(client.get(), 0));
  std::vector<int32_t> stages;
  {
    Owned<klyra_song_t> other(klyra_client_result(client.get(), 0));
    klyra_song_set_progress(
        other.get(),
        [](void* user, int32_t stage) -> int32_t {
          static_cast<std::vector<int32_t>*>(user)->push_back(stage);
          return 1;
        },
        &stages);
    ASSERT_EQ(klyra_song_query_albums(other.get()), KLYRA_OK);
  }
  EXPECT_EQ(stages, (std::vector<int32_t>{1, 3, 5}));
  EXPECT_EQ(klyra_song_query_albums(song.get()), KLYRA_OK);
  EXPECT_EQ(stages.size(), 3u);
  EXPECT_EQ(klyra_song_album_count(song.get()), 1);
}

}  // namespace
}  // namespace klyra::test
