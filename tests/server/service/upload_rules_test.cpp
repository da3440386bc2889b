// Who may write the catalogue through uploads: upload rights per client id,
// the per-client rate, and the attacks of one uploader on songs that are not
// its own (joining them by title, rewriting their album places, crowding
// everyone's answers with copies of one excerpt).
#include <gtest/gtest.h>

#include <functional>

#include "SDKKlyra.h"
#include "client/client_object.h"
#include "net/service_settings.h"
#include "protocol/request_documents.h"
#include "server/catalogue/client_key.h"
#include "server/service/rate_limiter.h"
#include "server_fixture.h"

namespace klyra::test {
namespace {

constexpr uint32_t kRate = 16000;
constexpr double kSongSeconds = 30.0;

FingerprintBytes Bytes(const std::vector<uint8_t>& rows) {
  return {rows.data(), static_cast<int32_t>(rows.size())};
}

struct Tags {
  const char* title = "Song";
  const char* artist = nullptr;
  const char* album = nullptr;
  int32_t track = -1;
  int32_t media = -1;
};

// A served catalogue and the uploads and identifications of the tests.
class UploadBench {
 public:
  explicit UploadBench(const server::UploadRules& rules = OpenUploadRules()) : served_(rules) {}

  ServedCatalogue& Served() { return served_; }

  std::string UploadRows(const char* clientId, const std::vector<uint8_t>& rows, const Tags& tags) {
    const UploadTags sent{tags.title, tags.artist, nullptr,   tags.album,
                          nullptr,    tags.track,  tags.media};
    return served_.Service().Answer(BuildUploadRequest("user", clientId, 30000, sent, Bytes(rows)));
  }
  // Uploads the whole of song seed.
  std::string Upload(const char* clientId, uint32_t seed, const Tags& tags = {}) {
    return UploadRows(clientId, FingerprintOf(SynthMusic(kRate, kSongSeconds, seed), kRate), tags);
  }

  // Stores song seed as the catalogue's own import and makes it searchable.
  int64_t Import(uint32_t seed, const char* title) {
    server::NewRecording recording;
    recording.song.title = title;
    recording.source = "import";
    recording.phases.push_back(FingerprintOf(SynthMusic(kRate, kSongSeconds, seed), kRate));
    const server::RecordingFingerprints stored = served_.Store().AddRecording(recording);
    served_.Index().Add(stored);
    return stored.songId;
  }

  // The titles answered for an excerpt of song seed, best first.
  std::vector<std::string> TitlesFor(uint32_t seed, uint32_t noiseSeed) {
    const std::vector<int16_t> song = SynthMusic(kRate, kSongSeconds, seed);
    const std::vector<uint8_t> rows =
        FingerprintOf(Excerpt(song, 10 * kRate + 77, 10 * kRate, 20.0, noiseSeed), kRate);
    std::string answer =
        served_.Service().Answer(BuildKlyraRequest("user", "listener", 1, 0, 0, Bytes(rows)));
    std::vector<std::string> titles;
    for (size_t at = answer.find("<SONG>"); at != std::string::npos;
         at = answer.find("<SONG>", at + 1)) {
      titles.push_back(ElementText(answer.substr(at), "TIT2"));
    }
    return titles;
  }

 private:
  ServedCatalogue served_;
};

int64_t SongNumber(const std::string& answer) {
  return std::stoll(ElementText(answer, "SONGIDWCS"));
}

// One attack by "mallory" on what "alice" or the catalogue holds, and what
// must still hold afterwards.
struct PoisonCase {
  const char* name;
  std::function<void(UploadBench&)> attack;
};

TEST(Poisoning, AnUploadChangesNoSongAlbumOrAnswerOfAnotherUploader) {
  const std::vector<PoisonCase> cases = {
      {"an upload with another song's title and no artist starts its own song",
       [](UploadBench& t) {
         const int64_t own = SongNumber(t.Upload("alice", 1, {"Harbour"}));
         const int64_t other = SongNumber(t.Upload("mallory", 2, {"Harbour"}));
         EXPECT_NE(other, own);
         EXPECT_EQ(t.Served().Store().RecordingCount(own), 1);
         EXPECT_EQ(t.Served().Store().FindSong(own)->uploader, server::ClientTag("alice"));
         EXPECT_EQ(t.Served().Store().FindSong(other)->uploader, server::ClientTag("mallory"));
         // The same uploader's next recording still joins its own song.
         EXPECT_EQ(SongNumber(t.Upload("alice", 3, {"Harbour"})), own);
       }},
      {"an upload onto another uploader's album leaves its track and medium numbers",
       [](UploadBench& t) {
         const int64_t own = SongNumber(t.Upload("alice", 1, {"Opening", "Synth", "Album", 1, 1}));
         t.Upload("mallory", 2, {"Opening", "Synth", "Album", 9, 4});
         const std::vector<server::AlbumRecord> albums = t.Served().Store().AlbumsOfSong(own);
         ASSERT_EQ(albums.size(), 1u);
         EXPECT_EQ(albums[0].trackNumber, 1);
         EXPECT_EQ(albums[0].mediaIndex, 1);
         EXPECT_EQ(t.Served().Store().TracksOfAlbum(albums[0].id).size(), 1u);
       }},
      {"three uploads of one excerpt by one client leave the real song in the answers",
       [](UploadBench& t) {
         t.Import(1, "Real");
         const std::vector<int16_t> song = SynthMusic(kRate, kSongSeconds, 1);
         const std::vector<uint8_t> excerpt =
             FingerprintOf(Excerpt(song, 10 * kRate + 77, 10 * kRate, 40.0, 9), kRate);
         const int64_t first = SongNumber(t.UploadRows("mallory", excerpt, {"Spam"}));
         for (const char* title : {"Spam", "Spam 2"}) {
           EXPECT_EQ(SongNumber(t.UploadRows("mallory", excerpt, {title})), first);
         }
         const std::vector<std::string> titles = t.TitlesFor(1, 5);
         EXPECT_NE(std::find(titles.begin(), titles.end(), "Real"), titles.end());
         EXPECT_LE(std::count(titles.begin(), titles.end(), "Spam"), 1);
       }},
      {"a stored recording uploaded again with new tags keeps the stored ones and says so",
       [](UploadBench& t) {
         const std::vector<uint8_t> rows = FingerprintOf(SynthMusic(kRate, kSongSeconds, 4), kRate);
         const std::string first = t.UploadRows("alice", rows, {"Old title"});
         const std::string again = t.UploadRows("alice", rows, {"New title"});
         EXPECT_EQ(ElementText(first, "TEXT"), "OK");
         EXPECT_EQ(ElementText(again, "CODE"), "0");
         EXPECT_EQ(SongNumber(again), SongNumber(first));
         EXPECT_EQ(ElementText(again, "TEXT"),
                   "already stored as song " + ElementText(first, "SONGIDWCS") +
                       ": this client uploaded the recording before; its stored tags were kept "
                       "and the upload's were not applied");
         EXPECT_EQ(ElementText(again, "TIT2"), "Old title");
         EXPECT_EQ(t.Served().Store().FindSong(SongNumber(first))->title, "Old title");
       }},
  };
  for (const PoisonCase& c : cases) {
    SCOPED_TRACE(c.name);
    UploadBench bench;
    c.attack(bench);
  }
}

// Copies that reached the catalogue behind the service (another node, an
// older server) take one answer place between them; the other places go to
// other uploaders and to the catalogue's own songs.
TEST(Poisoning, OneUploaderTakesOneAnswerPlace) {
  UploadBench bench;
  ServedCatalogue& served = bench.Served();
  bench.Import(1, "Real");
  const std::vector<uint8_t> copy = FingerprintOf(
      Excerpt(SynthMusic(kRate, kSongSeconds, 1), 10 * kRate + 77, 10 * kRate, 40.0, 9), kRate);
  for (const char* title : {"Copy 1", "Copy 2"}) {
    server::NewRecording recording;
    recording.song.title = title;
    recording.song.uploader = "mallory";
    recording.source = "upload";
    recording.phases.push_back(copy);
    served.Index().Add(served.Store().AddRecording(recording));
  }
  const std::vector<std::string> titles = bench.TitlesFor(1, 5);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Real"), titles.end());
  EXPECT_EQ(titles.size(), 2u) << "the real song and one copy";
}

struct RightsCase {
  bool openUploads;
  std::optional<bool> listedMayUpload;  // nothing: the client id is not listed
  const char* code;
};

TEST(UploadRights, FollowTheClientListThenTheServerSetting) {
  const std::vector<RightsCase> cases = {
      {false, std::nullopt, "20"}, {false, true, "0"}, {false, false, "20"},
      {true, std::nullopt, "0"},   {true, true, "0"},  {true, false, "20"},
  };
  for (const RightsCase& c : cases) {
    SCOPED_TRACE(std::string("open ") + (c.openUploads ? "yes" : "no") + ", listed " +
                 (c.listedMayUpload ? (*c.listedMayUpload ? "may upload" : "may not") : "no"));
    server::UploadRules rules;
    rules.openUploads = c.openUploads;
    ServedCatalogue served(rules);
    if (c.listedMayUpload) served.Store().SetClient({"someone", *c.listedMayUpload});
    const std::vector<uint8_t> rows = FingerprintOf(SynthMusic(kRate, 5.0, 1), kRate);
    const UploadTags tags{"T", nullptr, nullptr, nullptr, nullptr, -1, -1};
    const std::string answer =
        served.Service().Answer(BuildUploadRequest("u", "someone", 5000, tags, Bytes(rows)));
    EXPECT_EQ(ElementText(answer, "CODE"), c.code);
    if (std::string(c.code) != "0") {
      EXPECT_NE(ElementText(answer, "TEXT").find("may not upload"), std::string::npos);
      EXPECT_EQ(served.Store().Stats().recordings, 0);
    }
  }
}

TEST(UploadRights, TheSdkReportsARefusedUploadAsServiceError) {
  server::UploadRules rules;
  rules.openUploads = false;
  ServedCatalogue served(rules);
  const KlyraServiceSettings settings{"127.0.0.1", served.Port(), "127.0.0.1", served.Port(),
                                      "127.0.0.1", served.Port(), 3000};
  ASSERT_TRUE(ApplySettings(settings));
  IdentificationClient* client = new ClientObject;
  client->Register("stranger");
  UploadJob* job = client->CreateUpload();
  ASSERT_NE(job, nullptr);
  job->SetTitle("Refused");
  job->StartFingerprint(kRate);
  const std::vector<int16_t> song = SynthMusic(kRate, 5.0, 3);
  job->FeedSamples(song.data(), static_cast<int32_t>(song.size()));
  EXPECT_EQ(job->Upload(), 7);
  EXPECT_STREQ(job->GetErrorMessage(), "server returned error code 20");
  client->Release();
  ResetSettings();
  EXPECT_EQ(served.Store().Stats().recordings, 0);
}

TEST(UploadRate, EachClientIdHasItsOwnBucket) {
  using std::chrono::seconds;
  server::RateLimiter limiter(3);
  const auto start = server::RateLimiter::Clock::time_point{} + std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Take("a", start)) << i;
  EXPECT_FALSE(limiter.Take("a", start));
  EXPECT_TRUE(limiter.Take("b", start)) << "another client id is not slowed";
  // Three a minute: one more every 20 s.
  EXPECT_FALSE(limiter.Take("a", start + seconds(19)));
  EXPECT_TRUE(limiter.Take("a", start + seconds(21)));
  EXPECT_FALSE(limiter.Take("a", start + seconds(22)));
  // A long quiet spell refills one minute's worth, no more.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Take("a", start + seconds(3600))) << i;
  EXPECT_FALSE(limiter.Take("a", start + seconds(3600)));
  server::RateLimiter unbounded(0);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(unbounded.Take("a", start));
}

TEST(UploadRate, TheServiceRefusesUploadsBeyondTheRate) {
  server::UploadRules rules = OpenUploadRules();
  rules.uploadsPerMinute = 2;
  ServedCatalogue served(rules);
  const UploadTags tags{"T", nullptr, nullptr, nullptr, nullptr, -1, -1};
  const auto upload = [&](const char* clientId, uint32_t seed) {
    const std::vector<uint8_t> rows = FingerprintOf(SynthMusic(kRate, 5.0, seed), kRate);
    return served.Service().Answer(BuildUploadRequest("u", clientId, 5000, tags, Bytes(rows)));
  };
  EXPECT_EQ(ElementText(upload("eager", 1), "CODE"), "0");
  EXPECT_EQ(ElementText(upload("eager", 2), "CODE"), "0");
  const std::string refused = upload("eager", 3);
  EXPECT_EQ(ElementText(refused, "CODE"), "21");
  EXPECT_NE(ElementText(refused, "TEXT").find("too often"), std::string::npos);
  EXPECT_EQ(ElementText(upload("patient", 4), "CODE"), "0");
  EXPECT_EQ(served.Store().Stats().recordings, 3);
}

}  // namespace
}  // namespace klyra::test
