// klyra_client_set_max_wait and the texts of failed connections. Every
// operation that waits on the service ends with KLYRA_TIMEOUT once its
// client's wait has passed: against a server that takes the request and never
// answers (ping, identify, upload, verify, album and track queries) and against one that
// stops reading a long upload; 0 waits without bound; a negative wait is
// refused. A connection that fails names the address it tried.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "capi_fixture.h"

namespace klyra::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kRate = 11025;
// The bound of the cases: a few of the SDK's 100 ms asks.
constexpr int32_t kWaitMs = 300;
// Well beyond the bound and the ask that notices it, well before the scripted
// server's own limit (5 s), after which a silent server closes.
constexpr auto kLatest = std::chrono::milliseconds(2500);

// The code and error text of one operation.
struct Ended {
  int32_t code;
  std::string error;
};

Ended Ping(klyra_client_t* client) {
  const int32_t code = klyra_client_ping(client);
  return {code, Taken(klyra_client_error_message(client))};
}

Ended Identify(klyra_client_t* client) {
  const std::vector<int16_t> samples = Tone(2.0, kRate);
  const int32_t code = klyra_client_identify_samples(
      client, samples.data(), static_cast<int32_t>(samples.size()), 1, kRate, 0, 0, 1);
  return {code, Taken(klyra_client_error_message(client))};
}

Ended Upload(klyra_client_t* client) {
  Owned<klyra_upload_t> job(klyra_client_upload(client));
  klyra_upload_start(job.get(), kRate);
  const std::vector<int16_t> samples = Tone(2.0, kRate);
  klyra_upload_feed(job.get(), samples.data(), static_cast<int32_t>(samples.size()), 1);
  const int32_t code = klyra_upload_send(job.get());
  return {code, Taken(klyra_upload_error_message(job.get()))};
}

// The first match of an identification the server answers with kFullSongs.
Owned<klyra_song_t> FirstMatch(klyra_client_t* client) {
  EXPECT_EQ(Identify(client).code, KLYRA_OK);
  return Owned<klyra_song_t>(klyra_client_result(client, 0));
}

Ended Verify(klyra_client_t* client) {
  Owned<klyra_song_t> song = FirstMatch(client);
  const std::vector<int16_t> samples = Tone(2.0, kRate);
  const int32_t code =
      klyra_song_verify(song.get(), samples.data(), static_cast<int32_t>(samples.size()), 1, kRate,
                        0, 0, nullptr, nullptr);
  return {code, Taken(klyra_song_error_message(song.get()))};
}

Ended QueryAlbums(klyra_client_t* client) {
  Owned<klyra_song_t> song = FirstMatch(client);
  const int32_t code = klyra_song_query_albums(song.get());
  return {code, Taken(klyra_song_error_message(song.get()))};
}

Ended QueryTracks(klyra_client_t* client) {
  Owned<klyra_song_t> song = FirstMatch(client);
  EXPECT_EQ(klyra_song_query_albums(song.get()), KLYRA_OK);
  Owned<klyra_album_t> album(klyra_song_album(song.get(), 0));
  const int32_t code = klyra_album_query_tracks(album.get());
  return {code, Taken(klyra_album_error_message(album.get()))};
}

struct SilentCase {
  const char* name;
  std::vector<std::string> answered;  // bodies of the connections before the silent one
  std::function<Ended(klyra_client_t*)> operation;
};

void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.name; }

class CapiMaxWait : public ::testing::TestWithParam<SilentCase> {};

TEST_P(CapiMaxWait, ASilentServerEndsTheWaitWithTheTimeoutCode) {
  std::vector<Script> scripts;
  for (const std::string& body : GetParam().answered) scripts.push_back(Script().Send(Ok(body)));
  scripts.push_back(Script().StaySilent());
  LoopbackServer server(std::move(scripts));
  PointAtServer(server.Port());
  Owned<klyra_client_t> client = NewCapiClient();
  ASSERT_EQ(klyra_client_set_max_wait(client.get(), kWaitMs), KLYRA_OK);
  const Clock::time_point start = Clock::now();
  const Ended ended = GetParam().operation(client.get());
  const auto took = Clock::now() - start;
  EXPECT_EQ(ended.code, KLYRA_TIMEOUT) << ended.error;
  EXPECT_EQ(ended.error, "timeout");
  EXPECT_GE(took, std::chrono::milliseconds(kWaitMs));
  EXPECT_LT(took, kLatest);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, CapiMaxWait,
    ::testing::Values(SilentCase{"Ping", {}, Ping}, SilentCase{"Identify", {}, Identify},
                      SilentCase{"Upload", {}, Upload}, SilentCase{"Verify", {kFullSongs}, Verify},
                      SilentCase{"QueryAlbums", {kFullSongs}, QueryAlbums},
                      SilentCase{"QueryTracks", {kFullSongs, kFullAlbum}, QueryTracks}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CapiMaxWaitBound, ZeroWaitsWithoutBoundAndANegativeWaitIsRefused) {
  // The server answers after 800 ms.
  const struct {
    int32_t maxWaitMs;
    int32_t code;
  } cases[] = {{kWaitMs, KLYRA_TIMEOUT}, {0, KLYRA_OK}, {3000, KLYRA_OK}};
  for (const auto& c : cases) {
    LoopbackServer server({Script().Pause(800).Send(Ok(Envelope("0")))});
    PointAtServer(server.Port());
    Owned<klyra_client_t> client = NewCapiClient();
    ASSERT_EQ(klyra_client_set_max_wait(client.get(), c.maxWaitMs), KLYRA_OK);
    EXPECT_EQ(klyra_client_ping(client.get()), c.code) << c.maxWaitMs;
  }
  Owned<klyra_client_t> client = NewCapiClient();
  EXPECT_EQ(klyra_client_set_max_wait(client.get(), -1), KLYRA_USAGE_ERROR);
  EXPECT_EQ(Taken(klyra_client_error_message(client.get())),
            "usage error in klyra_client_set_max_wait:max_wait_ms is negative");
}

TEST(CapiMaxWaitBound, AnUploadHandleFollowsItsClientsLaterWait) {
  LoopbackServer server({Script().StaySilent()});
  PointAtServer(server.Port());
  Owned<klyra_client_t> client = NewCapiClient();
  Owned<klyra_upload_t> job(klyra_client_upload(client.get()));
  ASSERT_EQ(klyra_client_set_max_wait(client.get(), kWaitMs), KLYRA_OK);
  klyra_upload_start(job.get(), kRate);
  const std::vector<int16_t> samples = Tone(2.0, kRate);
  klyra_upload_feed(job.get(), samples.data(), static_cast<int32_t>(samples.size()), 1);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(klyra_upload_send(job.get()), KLYRA_TIMEOUT);
  EXPECT_LT(Clock::now() - start, kLatest);
}

// Hours of audio make a request larger than what the two ends' socket
// buffers hold: against a server that reads none of it the send blocks, and
// the bound ends it with the time-out code, never "Socket write error".
TEST(CapiMaxWaitBound, AnUploadToAServerThatStopsReadingEndsWithTheTimeoutCode) {
  LoopbackServer server({Script().SkipRequest().Pause(4000)});
  PointAtServer(server.Port());
  Owned<klyra_client_t> client = NewCapiClient();
  ASSERT_EQ(klyra_client_set_max_wait(client.get(), kWaitMs), KLYRA_OK);
  // 4 h at the lowest rate the fingerprint takes: about 6.5 MB of request.
  Owned<klyra_upload_t> job(klyra_client_upload(client.get()));
  klyra_upload_start(job.get(), 4001);
  const std::vector<int16_t> minute = Tone(60.0, 4001);
  for (int fed = 0; fed < 4 * 60; ++fed) {
    klyra_upload_feed(job.get(), minute.data(), static_cast<int32_t>(minute.size()), 1);
  }
  // The wait counts from the send, once the fingerprint is made; the server
  // starts reading again only after 4 s.
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(klyra_upload_send(job.get()), KLYRA_TIMEOUT);
  EXPECT_LT(Clock::now() - start, kLatest);
  EXPECT_EQ(Taken(klyra_upload_error_message(job.get())), "timeout");
}

TEST(CapiFailedConnection, TheTextNamesTheAddressTried) {
  const int32_t port = LoopbackServer::UnusedPort();
  const std::string tried = "connect() failed (127.0.0.1:" + std::to_string(port) + ")";
  const struct {
    const char* name;
    std::function<Ended(klyra_client_t*)> operation;
    const char* word;
  } cases[] = {{"ping", Ping, "Ping"},
               {"identify", Identify, "IdentifyAudioInternal"},
               {"upload", Upload, "Upload"}};
  for (const auto& c : cases) {
    PointAtServer(port);
    Owned<klyra_client_t> client = NewCapiClient();
    const Ended ended = c.operation(client.get());
    EXPECT_EQ(ended.code, KLYRA_NETWORK_ERROR) << c.name;
    EXPECT_EQ(ended.error, std::string("network exception in ") + c.word + ":" + tried) << c.name;
  }
}

}  // namespace
}  // namespace klyra::test
