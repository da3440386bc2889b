// Who may write the catalogue through uploads: upload rights per client id,
// the per-client rate, the rate and the frames shared by all unlisted ids and
// those of each listed key, and the attacks of uploaders on songs that are
// not their own (joining them by title, rewriting their album places,
// crowding everyone's answers with copies of one excerpt from rotated ids).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "SDKKlyra.h"
#include "client/client_object.h"
#include "net/service_settings.h"
#include "protocol/request_documents.h"
#include "server/catalogue/client_key.h"
#include "server/service/identification_service.h"
#include "server/service/rate_limiter.h"
#include "server_fixture.h"
#include "support/temp_dir.h"

namespace klyra::test {
namespace {

constexpr uint32_t kRate = 16000;
// About 1,000 frames. It matches the 30000 ms that UploadRows puts in its requests, which it sends
// for shorter excerpts too.
constexpr double kSongSeconds = 30.0;

// A view, not a copy: rows must stay alive until the request has been built from it.
FingerprintBytes Bytes(const std::vector<uint8_t>& rows) {
  return {rows.data(), static_cast<int32_t>(rows.size())};
}

// Leaves out the genre and year of UploadTags, so that a test can write just the leading fields:
// {"Harbour"} is a title with no artist, and {"Opening", "Synth", "Album", 1, 1} adds album, track
// 1 and medium 1. Reordering the fields would change what such lists mean.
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
    // No uploader is set, and that marks the song as the catalogue's own.
    server::NewRecording recording;
    recording.song.title = title;
    recording.source = "import";
    recording.phases.push_back(FingerprintOf(SynthMusic(kRate, kSongSeconds, seed), kRate));
    // The store comes first because it hands out the ids that the index needs. The index is filled
    // by hand since the node does not poll; without Add the song would be stored but not found.
    const server::RecordingFingerprints stored = served_.Store().AddRecording(recording);
    served_.Index().Add(stored);
    return stored.songId;
  }

  // The titles answered for an excerpt of song seed, best first.
  std::vector<std::string> TitlesFor(uint32_t seed, uint32_t noiseSeed) {
    // Cuts the excerpt at the same place as ExcerptRows, so uploads of those rows and this query
    // cover the same 10 s and differ in their noise.
    const std::vector<int16_t> song = SynthMusic(kRate, kSongSeconds, seed);
    const std::vector<uint8_t> rows =
        FingerprintOf(Excerpt(song, 10 * kRate + 77, 10 * kRate, 20.0, noiseSeed), kRate);
    std::string answer =
        served_.Service().Answer(BuildKlyraRequest("user", "listener", 1, 0, 0, Bytes(rows)));
    std::vector<std::string> titles;
    // Walks from one SONG to the next. The substring from at makes ElementText return the TIT2 of
    // that song; the search goes on at at + 1 so that the same tag is not found again.
    for (size_t at = answer.find("<SONG>"); at != std::string::npos;
         at = answer.find("<SONG>", at + 1)) {
      titles.push_back(ElementText(answer.substr(at), "TIT2"));
    }
    return titles;
  }

 private:
  ServedCatalogue served_;
};

// frames frames of random bytes: a fingerprint that matches nothing.
std::vector<uint8_t> RandomRows(size_t frames, uint32_t seed) {
  // The seed makes the rows repeatable, and different seeds keep uploads from being taken for
  // copies of each other. Ten bytes make a frame, each the low 8 bits of one draw.
  std::mt19937 random(seed);
  std::vector<uint8_t> rows(frames * 10);
  for (uint8_t& value : rows) value = static_cast<uint8_t>(random());
  return rows;
}

// The excerpt of song seed that the attacks upload (what TitlesFor asks
// about, with other noise).
std::vector<uint8_t> ExcerptRows(uint32_t seed) {
  // The noise seed is fixed at 9, so repeated calls give identical bytes: two uploads of them are
  // exact copies.
  return FingerprintOf(
      Excerpt(SynthMusic(kRate, kSongSeconds, seed), 10 * kRate + 77, 10 * kRate, 40.0, 9), kRate);
}

// SONGIDWCS looks like 2-1; stoll stops at the dash and gives 2. An answer without the element
// makes it throw, so call this on accepted uploads.
int64_t SongNumber(const std::string& answer) {
  return std::stoll(ElementText(answer, "SONGIDWCS"));
}

// One attack by "mallory" on what "alice" or the catalogue holds, and what
// must still hold afterwards.
struct PoisonCase {
  const char* name;
  // The function carries its own checks. An ASSERT inside it leaves just the lambda, and the loop
  // goes on to the next case.
  std::function<void(UploadBench&)> attack;
};

TEST(Poisoning, AnUploadChangesNoSongAlbumOrAnswerOfAnotherUploader) {
  const std::vector<PoisonCase> cases = {
      {"an upload with another song's title and no artist starts its own song",
       [](UploadBench& t) {
         // Seeds 1 and 2 are different music, so the title is the one thing the uploads share and
         // no copy check can decide the case.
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
         // Same names, other numbers: alice's track 1 on medium 1 against mallory's 9 and 4. The
         // album must still list one track, so mallory's upload goes neither into alice's place
         // nor beside it.
         const int64_t own = SongNumber(t.Upload("alice", 1, {"Opening", "Synth", "Album", 1, 1}));
         t.Upload("mallory", 2, {"Opening", "Synth", "Album", 9, 4});
         const std::vector<server::AlbumRecord> albums = t.Served().Store().AlbumsOfSong(own);
         ASSERT_EQ(albums.size(), 1u);
         EXPECT_EQ(albums[0].trackNumber, 1);
         EXPECT_EQ(albums[0].mediaIndex, 1);
         EXPECT_EQ(t.Served().Store().TracksOfAlbum(albums[0].id).size(), 1u);
       }},
      {"three uploads of one excerpt by one client store it once",
       [](UploadBench& t) {
         const std::vector<int16_t> song = SynthMusic(kRate, kSongSeconds, 1);
         const std::vector<uint8_t> excerpt =
             FingerprintOf(Excerpt(song, 10 * kRate + 77, 10 * kRate, 40.0, 9), kRate);
         const int64_t first = SongNumber(t.UploadRows("mallory", excerpt, {"Spam"}));
         // The first title repeats the upload exactly and the second changes the tag; both must
         // return the first song's number, since the copy is recognized by its fingerprint and not
         // by its title.
         for (const char* title : {"Spam", "Spam 2"}) {
           EXPECT_EQ(SongNumber(t.UploadRows("mallory", excerpt, {title})), first);
         }
         EXPECT_EQ(t.Served().Store().Stats().recordings, 1);
         const std::vector<std::string> titles = t.TitlesFor(1, 5);
         EXPECT_LE(std::count(titles.begin(), titles.end(), "Spam"), 1);
       }},
      {"a stored recording uploaded again with new tags keeps the stored ones and says so",
       [](UploadBench& t) {
         const std::vector<uint8_t> rows = FingerprintOf(SynthMusic(kRate, kSongSeconds, 4), kRate);
         const std::string first = t.UploadRows("alice", rows, {"Old title"});
         // The same rows with another title. The answer is a success with the first song's number,
         // but its TEXT differs from the OK of a new recording, which is how a client learns that
         // its tags were dropped.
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
    // Both copies carry one uploader value, which is what makes them share a place; with two
    // values they would count as two uploaders. Writing to the store goes round the service's copy
    // check.
    recording.song.uploader = "mallory";
    recording.source = "upload";
    recording.phases.push_back(copy);
    served.Index().Add(served.Store().AddRecording(recording));
  }
  const std::vector<std::string> titles = bench.TitlesFor(1, 5);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Real"), titles.end());
  EXPECT_EQ(titles.size(), 2u) << "the real song and one copy";
}

// The catalogue's song, imported or from a listed key, and what three
// rotated ids upload to crowd it out: a copy is refused and nothing stored;
// a copy padded in front, which the upload's probe does not see, is stored,
// and the song still answers first.
TEST(CrowdOut, RotatedIdsCannotPushACatalogueSongOut) {
  // Two ways for a song to be the catalogue's own: stored without an uploader, or uploaded under a
  // key whose hash is listed as may-upload. Both are run against both kinds of upload, four runs
  // in all.
  const std::vector<std::pair<const char*, std::function<void(UploadBench&)>>> owners = {
      {"imported", [](UploadBench& t) { t.Import(1, "Real"); }},
      {"uploaded by a listed key",
       [](UploadBench& t) {
         t.Served().Store().SetClient({server::ClientKeyHash("label key"), true});
         ASSERT_EQ(ElementText(t.Upload("label key", 1, {"Real"}), "CODE"), "0");
       }},
  };
  struct Attack {
    const char* name;
    std::function<std::vector<uint8_t>(uint32_t)> rows;  // of the nth rotated id
    bool refused;
  };
  const std::vector<Attack> attacks = {
      {"the excerpt", [](uint32_t) { return ExcerptRows(1); }, true},
      {"the excerpt after 4,500 frames that match nothing, other ones for each id",
       [](uint32_t id) {
         // 4,500 frames are 135 s, longer than the 4,000 frames allowed in a query, so the copied
         // excerpt starts beyond that length. The id seeds the padding, so the three uploads begin
         // differently.
         std::vector<uint8_t> rows = RandomRows(4500, id);
         const std::vector<uint8_t> excerpt = ExcerptRows(1);
         rows.insert(rows.end(), excerpt.begin(), excerpt.end());
         return rows;
       },
       false},
  };
  for (const auto& [owner, storeReal] : owners) {
    for (const Attack& attack : attacks) {
      SCOPED_TRACE(std::string(owner) + "; " + attack.name);
      UploadBench bench;
      storeReal(bench);
      uint32_t n = 0;
      for (const char* id : {"rotated 1", "rotated 2", "rotated 3"}) {
        const std::string answer = bench.UploadRows(id, attack.rows(++n), {"Spam"});
        if (!attack.refused) {
          EXPECT_EQ(ElementText(answer, "CODE"), "0") << id;
          continue;
        }
        EXPECT_EQ(ElementText(answer, "CODE"), "23") << id;
        EXPECT_NE(ElementText(answer, "TEXT").find("which the catalogue holds: it was not stored"),
                  std::string::npos)
            << ElementText(answer, "TEXT");
      }
      EXPECT_EQ(bench.Served().Store().Stats().recordings, attack.refused ? 1 : 4);
      const std::vector<std::string> titles = bench.TitlesFor(1, 5);
      ASSERT_FALSE(titles.empty());
      // Real must lead in both outcomes. Spam is counted just after refusals, since stored copies
      // may take later places.
      EXPECT_EQ(titles[0], "Real");
      if (attack.refused) {
        EXPECT_EQ(std::count(titles.begin(), titles.end(), "Spam"), 0);
      }
    }
  }
}

TEST(CrowdOut, AnUnlistedCopyOfAnotherUploadersSongIsRefusedAListedKeysIsStoredAndComesFirst) {
  UploadBench bench;
  bench.Served().Store().SetClient({server::ClientKeyHash("label key"), true});
  // alice and bob send the same bytes, and neither is listed. The refusal of the second has the
  // same code 23 as a copy of a catalogue song but another text.
  const std::vector<uint8_t> excerpt = ExcerptRows(2);
  ASSERT_EQ(ElementText(bench.UploadRows("alice", excerpt, {"Alice's"}), "CODE"), "0");
  const std::string copy = bench.UploadRows("bob", excerpt, {"Bob's"});
  EXPECT_EQ(ElementText(copy, "CODE"), "23");
  EXPECT_NE(ElementText(copy, "TEXT").find("which another uploader holds"), std::string::npos);
  // The label's own recording of what alice uploaded first is the catalogue's.
  EXPECT_EQ(ElementText(bench.Upload("label key", 2, {"Label's"}), "CODE"), "0");
  const std::vector<std::string> titles = bench.TitlesFor(2, 5);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], "Label's");
  EXPECT_EQ(titles[1], "Alice's");
}

// Copies that reached the catalogue behind the service, from two uploaders,
// match the excerpt as well as the real song or better: with one answer
// place, the place is the catalogue's.
TEST(CrowdOut, CopiesStoredBehindTheServiceAnswerAfterTheCatalogueSong) {
  UploadBench bench;
  ServedCatalogue& served = bench.Served();
  bench.Import(1, "Real");
  for (const char* uploader : {"mallory", "trudy"}) {
    server::NewRecording recording;
    recording.song.title = "Copy";
    // Two different uploaders, so the rule of one place for each uploader does not remove either
    // copy; what puts Real first here is that it belongs to the catalogue.
    recording.song.uploader = server::ClientTag(uploader);
    recording.source = "upload";
    recording.phases.push_back(ExcerptRows(1));
    served.Index().Add(served.Store().AddRecording(recording));
  }
  // The same offset, noise and seed as ExcerptRows(1), so the query is byte for byte what the
  // copies hold, while Real has the music without that noise.
  const std::vector<uint8_t> query = FingerprintOf(
      Excerpt(SynthMusic(kRate, kSongSeconds, 1), 10 * kRate + 77, 10 * kRate, 40.0, 9), kRate);
  std::string request = BuildKlyraRequest("user", "listener", 1, 0, 0, Bytes(query));
  const std::string places = "<MAXRESULTS>10</MAXRESULTS>";
  // Fails here if the request no longer asks for ten places in this wording; replace at npos would
  // throw instead.
  ASSERT_NE(request.find(places), std::string::npos);
  request.replace(request.find(places), places.size(), "<MAXRESULTS>1</MAXRESULTS>");
  const std::string answer = served.Service().Answer(request);
  EXPECT_EQ(ElementText(answer, "TIT2"), "Real");
}

struct RightsCase {
  bool openUploads;
  std::optional<bool> listedMayUpload;  // nothing: the client id is not listed
  const char* code;
};

TEST(UploadRights, FollowTheClientListThenTheServerSetting) {
  // A listing decides in both directions: a listed id that may upload passes while uploads are
  // closed (0), and one that may not is refused while they are open (20). The server setting
  // decides for unlisted ids.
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
    // Listed as plain text, not as a hash, the form older catalogues hold; the rights are found by
    // it as well.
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

// A refused upload reaches the SDK's caller as any service code does.
TEST(UploadRights, TheSdkReportsARefusedUploadAsServiceError) {
  struct Case {
    const char* name;
    bool openUploads;
    bool catalogueHoldsTheSong;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"uploads closed to unlisted ids", false, false, "server returned error code 20"},
      {"a recording of a catalogue song", true, true, "server returned error code 23"},
  };
  // The same samples are imported and then fed to the client, so in the second case the upload is
  // a copy of a catalogue song.
  const std::vector<int16_t> song = SynthMusic(kRate, 5.0, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server::UploadRules rules;
    rules.openUploads = c.openUploads;
    ServedCatalogue served(rules);
    if (c.catalogueHoldsTheSong) {
      server::NewRecording recording;
      recording.song.title = "Real";
      recording.source = "import";
      recording.phases.push_back(FingerprintOf(song, kRate));
      served.Index().Add(served.Store().AddRecording(recording));
    }
    const int64_t before = served.Store().Stats().recordings;
    // The three addresses all lead to the test server. The settings are not tied to one client, so
    // they are reset at the end of the case; the next case has its own server, whose port may
    // differ.
    const KlyraServiceSettings settings{"127.0.0.1", served.Port(), "127.0.0.1", served.Port(),
                                        "127.0.0.1", served.Port(), 3000};
    ASSERT_TRUE(ApplySettings(settings));
    IdentificationClient* client = new ClientObject;
    client->Register("stranger");
    UploadJob* job = client->CreateUpload();
    ASSERT_NE(job, nullptr);
    job->SetTitle("Refused");
    job->StartFingerprint(kRate);
    job->FeedSamples(song.data(), static_cast<int32_t>(song.size()));
    // Both refusals return 7; the code that tells them apart, 20 or 23, is in the message, which
    // is read before the client is released.
    EXPECT_EQ(job->Upload(), 7);
    EXPECT_STREQ(job->GetErrorMessage(), c.message);
    client->Release();
    ResetSettings();
    EXPECT_EQ(served.Store().Stats().recordings, before);
  }
}

// A node whose index takes no more uploads: its folder cannot be written and
// its memory holds the bound of new recordings.
class FullIndexSearch final : public server::CatalogueSearch {
 public:
  // Finds nothing, so no upload can be refused as a copy while this index is in use.
  std::vector<server::MatchResult> Identify(const server::FrameView&, size_t) const override {
    return {};
  }
  std::optional<server::MatchResult> Verify(const server::FrameView&, int64_t,
                                            std::optional<int32_t>) const override {
    return std::nullopt;
  }
  bool Accepts(const server::MatchResult&) const override { return true; }
  bool TakesUploads() const override { return false; }
};

TEST(UploadRights, AnIndexThatTakesNoMoreRefusesUploadsBeforeTheGate) {
  TempDir dir;
  const std::unique_ptr<server::CatalogueStore> store = server::OpenSqliteStore(dir.File("c.db"));
  const FullIndexSearch search;
  server::UploadRules rules = OpenUploadRules();
  // With one upload a minute, a first refusal that spent the token would turn the second answer
  // into 21; 13 both times shows that the index is asked before the rate.
  rules.uploadsPerMinute = 1;
  server::IdentificationService service(
      *store, search, [](const server::RecordingFingerprints&) { ADD_FAILURE() << "indexed"; },
      nullptr, rules, server::ServiceLimits{});
  const UploadTags tags{"T", nullptr, nullptr, nullptr, nullptr, -1, -1};
  const std::vector<uint8_t> rows = RandomRows(100, 1);
  // Twice: a refused upload spends none of the client's one upload a minute.
  for (int i = 0; i < 2; ++i) {
    const std::string answer =
        service.Answer(BuildUploadRequest("u", "someone", 3000, tags, Bytes(rows)));
    EXPECT_EQ(ElementText(answer, "CODE"), "13");
    EXPECT_NE(ElementText(answer, "TEXT").find("uploads are refused until it is written"),
              std::string::npos);
  }
  EXPECT_EQ(store->Stats().recordings, 0);
}

TEST(UploadRate, EachClientIdHasItsOwnBucket) {
  using std::chrono::seconds;
  server::RateLimiter limiter(3);
  // The limiter is given its times, so the test moves the clock by hand and needs no sleep.
  const auto start = server::RateLimiter::Clock::time_point{} + std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Take("a", start)) << i;
  EXPECT_FALSE(limiter.Take("a", start));
  EXPECT_TRUE(limiter.Take("b", start)) << "another client id is not slowed";
  // Three a minute: one more every 20 s.
  EXPECT_FALSE(limiter.Take("a", start + seconds(19)));
  // After 19 s the empty bucket holds 0.95 of a token, after 21 s 1.05, so the refused try must
  // not lose what was earned. The take leaves 0.05 and one second more makes 0.1, too little at 22
  // s.
  EXPECT_TRUE(limiter.Take("a", start + seconds(21)));
  EXPECT_FALSE(limiter.Take("a", start + seconds(22)));
  // A long quiet spell refills one minute's worth, no more.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Take("a", start + seconds(3600))) << i;
  EXPECT_FALSE(limiter.Take("a", start + seconds(3600)));
  // A rate of 0 means no bound, not a bound of nothing.
  server::RateLimiter unbounded(0);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(unbounded.Take("a", start));
}

TEST(UploadRate, TheServiceRefusesUploadsBeyondTheRate) {
  server::UploadRules rules = OpenUploadRules();
  rules.uploadsPerMinute = 2;
  ServedCatalogue served(rules);
  const UploadTags tags{"T", nullptr, nullptr, nullptr, nullptr, -1, -1};
  // A new seed for each call keeps the uploads from being copies, so the code tells of the rate
  // alone.
  const auto upload = [&](const char* clientId, uint32_t seed) {
    const std::vector<uint8_t> rows = FingerprintOf(SynthMusic(kRate, 5.0, seed), kRate);
    return served.Service().Answer(BuildUploadRequest("u", clientId, 5000, tags, Bytes(rows)));
  };
  EXPECT_EQ(ElementText(upload("eager", 1), "CODE"), "0");
  EXPECT_EQ(ElementText(upload("eager", 2), "CODE"), "0");
  const std::string refused = upload("eager", 3);
  EXPECT_EQ(ElementText(refused, "CODE"), "21");
  EXPECT_NE(ElementText(refused, "TEXT").find("too often"), std::string::npos);
  const std::string patient = upload("patient", 4);
  EXPECT_EQ(ElementText(patient, "CODE"), "0") << ElementText(patient, "TEXT");
  EXPECT_EQ(served.Store().Stats().recordings, 3);
}

TEST(UploadRate, RotatedIdsShareTheBoundOfUnlistedIds) {
  server::UploadRules rules = OpenUploadRules();
  // 60 a minute for one id is far above the single upload that each rotated id sends, so just the
  // shared bound of 10 can refuse here.
  rules.uploadsPerMinute = 60;
  rules.unlistedUploadsPerMinute = 10;
  ServedCatalogue served(rules);
  served.Store().SetClient({server::ClientKeyHash("label key"), true});
  const UploadTags tags{"T", nullptr, nullptr, nullptr, nullptr, -1, -1};
  const auto upload = [&](const std::string& clientId, uint32_t seed) {
    const std::vector<uint8_t> rows = RandomRows(100, seed);
    return served.Service().Answer(
        BuildUploadRequest("u", clientId.c_str(), 3000, tags, Bytes(rows)));
  };
  std::map<std::string, int> codes;
  for (uint32_t i = 0; i < 150; ++i)
    ++codes[ElementText(upload("rotated " + std::to_string(i), i), "CODE")];
  // The first 10 uploads use up the shared bound and the other 140 are refused, although no id
  // repeats. The exact numbers need the loop to finish before the bound lets an eleventh through.
  EXPECT_EQ(codes["0"], 10);
  EXPECT_EQ(codes["21"], 140);
  const std::string refused = upload("rotated 150", 150);
  EXPECT_NE(ElementText(refused, "TEXT").find("does not list are at this server's bound"),
            std::string::npos);
  // A listed key has its own bound.
  EXPECT_EQ(ElementText(upload("label key", 151), "CODE"), "0");
  EXPECT_EQ(served.Store().Stats().recordings, 11);
}

struct QuotaCase {
  const char* name;
  std::vector<const char*> uploaders;  // in order, 400 frames each
  std::vector<const char*> codes;
};

TEST(UploadQuota, FramesADayPerListedKeyAndForAllUnlistedIdsTogether) {
  // 1,000 frames a day: two uploads of 400 fit, the third does not.
  const std::vector<QuotaCase> cases = {
      {"rotated unlisted ids share one quota", {"u1", "u2", "u3"}, {"0", "0", "22"}},
      {"a listed key has its own", {"key a", "key a", "key a", "key b"}, {"0", "0", "22", "0"}},
      {"unlisted ids do not spend a key's", {"u1", "u2", "key a", "key a"}, {"0", "0", "0", "0"}},
  };
  for (const QuotaCase& c : cases) {
    SCOPED_TRACE(c.name);
    server::UploadRules rules = OpenUploadRules();
    // Two separate quotas of equal size: 400 + 400 leaves 200, so a third upload of 400 on the
    // same quota gets 22. In the last case four uploads pass because they are charged to two
    // quotas.
    rules.keyFramesPerDay = 1000;
    rules.unlistedFramesPerDay = 1000;
    ServedCatalogue served(rules);
    for (const char* key : {"key a", "key b"}) {
      served.Store().SetClient({server::ClientKeyHash(key), true});
    }
    const UploadTags tags{"T", nullptr, nullptr, nullptr, nullptr, -1, -1};
    for (size_t i = 0; i < c.uploaders.size(); ++i) {
      // The index as seed gives each upload of a case its own rows, so none is a copy. 400 frames
      // of 30 ms are the 12000 ms sent.
      const std::vector<uint8_t> rows = RandomRows(400, static_cast<uint32_t>(i));
      const std::string answer = served.Service().Answer(
          BuildUploadRequest("u", c.uploaders[i], 12000, tags, Bytes(rows)));
      EXPECT_EQ(ElementText(answer, "CODE"), c.codes[i])
          << i << ": " << ElementText(answer, "TEXT");
      if (std::string(c.codes[i]) == "22") {
        EXPECT_NE(ElementText(answer, "TEXT").find("400 more frames do not fit"),
                  std::string::npos);
      }
    }
  }
}

TEST(UploadRate, ATakeCostsItsTokensAndTheWindowRefillsThem) {
  using std::chrono::hours;
  server::RateLimiter frames(1000, hours(24));
  const auto start = server::RateLimiter::Clock::time_point{} + hours(1);
  // 600 of 1,000 leaves 400. The refused 500 costs nothing, or the 400 after it would not fit;
  // that empties the bucket, so even 1 is refused.
  EXPECT_TRUE(frames.Take("a", 600, start));
  EXPECT_FALSE(frames.Take("a", 500, start));
  EXPECT_TRUE(frames.Take("a", 400, start));
  EXPECT_FALSE(frames.Take("a", 1, start));
  // Half a day earns half the day's worth.
  EXPECT_FALSE(frames.Take("a", 501, start + hours(12)));
  // 12 of 24 hours earn 500, so 501 fails, costs nothing, and 500 passes.
  EXPECT_TRUE(frames.Take("a", 500, start + hours(12)));
  EXPECT_FALSE(frames.Take("b", 1001, start)) << "more than a whole day never fits";
}

}  // namespace
}  // namespace klyra::test
