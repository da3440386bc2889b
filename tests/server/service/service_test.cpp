// The six methods of the service on a real catalogue: uploads and imports of
// synthesized songs, identification and verification of noisy excerpts that
// do not line up with the catalogue's frames, albums and tracks, and the
// error answer of every refused request.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "protocol/request_documents.h"
#include "server/catalogue/catalogue_follower.h"
#include "server/import/catalogue_importer.h"
#include "server_fixture.h"

namespace klyra::test {
namespace {

// A 30 ms frame is 1,323 samples at this rate. kOffset comes to sample 544,440, about half way
// through the song's 412th frame, so an excerpt cut there shares no frame boundary with the stored
// fingerprint.
constexpr uint32_t kRate = 44100;

// GoogleTest builds a new fixture for each test, so each starts with an empty catalogue whose
// songs are numbered from 1; the ids 1-1 and 2-1 below rely on that and on the order of the
// uploads. Requests go straight to the service, not through the HTTP port.
class ServiceTest : public ::testing::Test {
 protected:
  // Uploads seconds of song seed as the SDK's upload job would (one phase,
  // the whole song); returns the answer.
  std::string Upload(uint32_t seed, const char* title, const char* album, int32_t track) {
    return Answer(UploadDocument(seed, title, album, track));
  }
  // Static and free of the catalogue, so a test can prepare a document before it starts a clock.
  // The 40000 ms sent must agree with the 40.0 s synthesized, because the stored length is
  // answered as TLEN. Without an album the medium number is sent as -1.
  static std::string UploadDocument(uint32_t seed, const char* title, const char* album = nullptr,
                                    int32_t track = -1) {
    const std::vector<int16_t> song = SynthMusic(kRate, 40.0, seed);
    const std::vector<uint8_t> rows = FingerprintOf(song, kRate);
    const UploadTags tags{title, "Synth", "Test", album, "2024", track, album ? 1 : -1};
    return BuildUploadRequest("user", "client", 40000, tags,
                              {rows.data(), static_cast<int32_t>(rows.size())});
  }

  std::string Identify(const std::vector<int16_t>& excerpt, const char* clientId = "client") {
    return Answer(IdentifyDocument(FingerprintOf(excerpt, kRate), clientId));
  }
  // Takes finished rows instead of samples, so that a test can cut a fingerprint to an exact
  // number of frames, or build the request once and send it many times.
  static std::string IdentifyDocument(const std::vector<uint8_t>& rows,
                                      const char* clientId = "client") {
    return BuildKlyraRequest("user", clientId, 1, 0, 0,
                             {rows.data(), static_cast<int32_t>(rows.size())});
  }

  std::string Verify(const std::vector<int16_t>& excerpt, const char* songId) {
    const std::vector<uint8_t> rows = FingerprintOf(excerpt, kRate);
    return Answer(BuildVerifyRequest("user", "client", 0, 0, songId,
                                     {rows.data(), static_cast<int32_t>(rows.size())}));
  }

  std::string Answer(const std::string& document) { return served_.Service().Answer(document); }

  ServedCatalogue served_;
};

// 12.3456 s: not a whole number of 30 ms frames, nor of quarter frames.
constexpr size_t kOffset = static_cast<size_t>(12.3456 * kRate);

TEST_F(ServiceTest, FindsAnUploadedSongFromANoisyUnalignedExcerpt) {
  ASSERT_EQ(ElementText(Upload(1, "First", nullptr, -1), "SONGIDWCS"), "1-1");
  ASSERT_EQ(ElementText(Upload(2, "Second", nullptr, -1), "SONGIDWCS"), "2-1");
  Upload(3, "Third", nullptr, -1);

  const std::vector<int16_t> song = SynthMusic(kRate, 40.0, 2);
  const std::string answer = Identify(Excerpt(song, kOffset, 10 * kRate, 10.0, 7));
  EXPECT_EQ(ElementText(answer, "CODE"), "0");
  EXPECT_EQ(ElementText(answer, "TIT2"), "Second");
  EXPECT_EQ(ElementText(answer, "TPE1"), "Synth");
  EXPECT_EQ(ElementText(answer, "SONGIDWCS"), "2-1");
  EXPECT_EQ(ElementText(answer, "TLEN"), "40000");
  EXPECT_GT(std::stoi(ElementText(answer, "CONFIDENCE")), 50);
  // 12.3456 s is 12,345.6 ms, rounded to 12346. The tolerance of 150 ms is five frames. An answer
  // without POSITION gives stoi an empty string, which throws and fails the test.
  EXPECT_NEAR(std::stoi(ElementText(answer, "POSITION")), 12346, 150);
}

TEST_F(ServiceTest, AnswersAnEmptyListForASongNotInTheCatalogue) {
  Upload(1, "First", nullptr, -1);
  Upload(2, "Second", nullptr, -1);
  // Seed 99 was not uploaded. Finding nothing is a success: code 0 and an empty RESULTLIST, not an
  // error code.
  const std::string answer =
      Identify(Excerpt(SynthMusic(kRate, 20.0, 99), kRate, 10 * kRate, 30.0, 7));
  EXPECT_EQ(ElementText(answer, "CODE"), "0");
  EXPECT_NE(answer.find("<RESULTLIST>"), std::string::npos);
  EXPECT_EQ(answer.find("<SONG>"), std::string::npos);
}

TEST_F(ServiceTest, VerifiesWhereAnExcerptLiesInAGivenSong) {
  Upload(1, "First", nullptr, -1);
  Upload(2, "Second", nullptr, -1);
  const std::vector<int16_t> excerpt =
      Excerpt(SynthMusic(kRate, 40.0, 1), kOffset, 10 * kRate, 15.0, 3);
  const std::string matched = Verify(excerpt, "1-1");
  EXPECT_EQ(ElementText(matched, "CODE"), "0");
  EXPECT_NEAR(std::stoi(ElementText(matched, "MATCHPOSITION")), 12346, 150);
  // A song that exists but does not hold the excerpt answers position -1; a song id the catalogue
  // lacks is an error, code 4.
  EXPECT_EQ(ElementText(Verify(excerpt, "2"), "MATCHPOSITION"), "-1");
  EXPECT_EQ(ElementText(Verify(excerpt, "999-1"), "CODE"), "4");
}

TEST_F(ServiceTest, ListsTheAlbumsOfASongAndTheTracksOfAnAlbum) {
  Upload(1, "Opening", "Synth Album", 1);
  Upload(2, "Closing", "Synth Album", 2);
  const std::string albums = Answer(BuildAlbumsRequest("2-1"));
  EXPECT_EQ(ElementText(albums, "CODE"), "0");
  EXPECT_EQ(ElementText(albums, "ALBUMTITLE"), "Synth Album");
  EXPECT_EQ(ElementText(albums, "ALBUMARTIST"), "Synth");
  EXPECT_EQ(ElementText(albums, "STREETDATE"), "2024");
  EXPECT_EQ(ElementText(albums, "TRACKNR"), "2");
  EXPECT_EQ(ElementText(albums, "MEDIAINDEX"), "1");

  const std::string albumId = ElementText(albums, "ALBUMIDWCS");
  const std::string tracks = Answer(BuildSongsOfAlbumRequest("user", "client", albumId.c_str()));
  EXPECT_EQ(ElementText(tracks, "CODE"), "0");
  // ElementText returns the first match, so the second track is read from the text that starts at
  // the second SONG. Without a first SONG, npos + 1 wraps to 0, the outer search starts from the
  // beginning and also ends at npos, which the assertion catches before substr would throw.
  const size_t second = tracks.find("<SONG>", tracks.find("<SONG>") + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(ElementText(tracks, "TIT2"), "Opening");
  EXPECT_EQ(ElementText(tracks, "TRCK"), "1");
  EXPECT_EQ(ElementText(tracks.substr(second), "TIT2"), "Closing");
  EXPECT_EQ(ElementText(tracks.substr(second), "TRCK"), "2");
}

TEST_F(ServiceTest, FindsAnImportedStereoFileFromItsFirstChannel) {
  // Left: the melody; right: another song. Clients send the left channel.
  const std::vector<int16_t> left = SynthMusic(kRate, 30.0, 11);
  const std::vector<int16_t> right = SynthMusic(kRate, 30.0, 12);
  std::vector<int16_t> interleaved;
  // libsndfile wants the channels of one moment side by side: sample i of the left goes to 2i and
  // of the right to 2i + 1.
  for (size_t i = 0; i < left.size(); ++i) {
    interleaved.push_back(left[i]);
    interleaved.push_back(right[i]);
  }
  TempDir dir;
  // The file gets no tags, so title and artist must come from its name, split at the dash.
  const std::string path = dir.File("Some Artist - Imported Song.wav");
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  // The count is in frames, one sample of each channel, hence left.size() and not the doubled
  // interleaved.size(). The close after it completes the file before it is read back.
  sf_writef_short(file, interleaved.data(), static_cast<sf_count_t>(left.size()));
  sf_close(file);

  const server::NewRecording recording = server::FingerprintFile(path, false);
  EXPECT_EQ(recording.song.title, "Imported Song");
  EXPECT_EQ(recording.song.artist, "Some Artist");
  EXPECT_EQ(recording.song.durationMs, 30000);
  EXPECT_EQ(recording.phases.size(), 8u);  // mono mix and first channel, four phases each
  served_.Store().AddRecording(recording);
  // The store was filled behind the service's back: reload as a restart would.
  server::Matcher matcher;
  server::CatalogueFollower(served_.Store(), matcher).CatchUp();
  server::IdentificationService service(served_.Store(), matcher);
  const std::vector<uint8_t> rows =
      FingerprintOf(Excerpt(left, kOffset, 10 * kRate, 10.0, 5), kRate);
  const std::string answer = service.Answer(
      BuildKlyraRequest("u", "c", 1, 0, 0, {rows.data(), static_cast<int32_t>(rows.size())}));
  EXPECT_EQ(ElementText(answer, "TIT2"), "Imported Song");
  EXPECT_NEAR(std::stoi(ElementText(answer, "POSITION")), 12346, 150);
}

struct RefusalCase {
  const char* name;
  std::string document;
  const char* code;
};

TEST_F(ServiceTest, RefusesBadRequestsWithCodeAndText) {
  Upload(1, "First", nullptr, -1);
  // A frame is 10 bytes: 15 make one and a half, a malformed fingerprint, while the first 10 make
  // oneRow, which is whole, so the verify case that uses it fails on the song id and not on the
  // rows.
  const uint8_t odd[15] = {};
  const FingerprintBytes oddRows{odd, 15};
  const FingerprintBytes noRows{nullptr, 0};
  const FingerprintBytes oneRow{odd, 10};
  // One frame more than two minutes: the query bound.
  const std::vector<uint8_t> longRows((server::ServiceLimits().queryFrames + 1) * 10, 7);
  const FingerprintBytes longQuery{longRows.data(), static_cast<int32_t>(longRows.size())};
  const std::vector<uint8_t> uploadRows((server::ServiceLimits().uploadFrames + 1) * 10, 7);
  const FingerprintBytes longUpload{uploadRows.data(), static_cast<int32_t>(uploadRows.size())};
  const UploadTags tags{"T", nullptr, nullptr, nullptr, nullptr, -1, -1};
  // The cases also fix the order of checks: identify and upload without a client id carry the odd
  // 15 bytes too, yet expect 6 and not 7, so the client id is looked at first.
  const std::vector<RefusalCase> cases = {
      {"identify without client id", BuildKlyraRequest("u", "", 1, 0, 0, oddRows), "6"},
      {"ping without client id", BuildPingRequest(""), "6"},
      {"upload without client id", BuildUploadRequest("u", "", 1000, tags, oddRows), "6"},
      {"tracks without client id", BuildSongsOfAlbumRequest("u", "", "1"), "6"},
      {"fingerprint of part of a frame", BuildKlyraRequest("u", "c", 1, 0, 0, oddRows), "7"},
      {"upload without frames", BuildUploadRequest("u", "c", 1000, tags, noRows), "7"},
      {"identify beyond the query bound", BuildKlyraRequest("u", "c", 1, 0, 0, longQuery), "10"},
      {"upload beyond the upload bound", BuildUploadRequest("u", "c", 1000, tags, longUpload),
       "10"},
      {"verify beyond the query bound", BuildVerifyRequest("u", "c", 0, 0, "1-1", longQuery), "10"},
      {"verify without song id", BuildVerifyRequest("u", "c", 0, 0, "", oneRow), "2"},
      {"albums of an unknown song", BuildAlbumsRequest("77-1"), "4"},
      {"albums of a song id that is no number", BuildAlbumsRequest("abc"), "4"},
      {"tracks of an unknown album", BuildSongsOfAlbumRequest("u", "c", "9"), "5"},
      {"unknown method", "<QELVOSDK><METHOD>Erase</METHOD></QELVOSDK>", "3"},
      {"not a document", "<<<", "2"},
  };
  for (const RefusalCase& c : cases) {
    const std::string answer = Answer(c.document);
    EXPECT_EQ(ElementText(answer, "CODE"), c.code) << c.name;
    EXPECT_FALSE(ElementText(answer, "TEXT").empty()) << c.name;
  }
  EXPECT_EQ(ElementText(served_.Service().AnswerForm("nothing=1"), "CODE"), "2");
  EXPECT_EQ(ElementText(Answer(BuildPingRequest("c")), "CODE"), "0");
}

TEST_F(ServiceTest, SearchesQueriesUpToTheBoundAndUploadsBeyondIt) {
  const size_t bound = server::ServiceLimits().queryFrames;
  const std::vector<int16_t> song = SynthMusic(kRate, 150.0, 4);
  std::vector<uint8_t> rows = FingerprintOf(song, kRate);
  // Guards the premise: 150 s is about 5,000 frames, the query bound 4,000 (120 s at 30 ms). Were
  // the upload within the bound, its success would show nothing.
  ASSERT_GT(rows.size(), bound * 10);
  const UploadTags tags{"Long", nullptr, nullptr, nullptr, nullptr, -1, -1};
  EXPECT_EQ(
      ElementText(Answer(BuildUploadRequest("u", "c", 150000, tags,
                                            {rows.data(), static_cast<int32_t>(rows.size())})),
                  "CODE"),
      "0");
  // Keeps the first 4,000 frames: a query exactly at the bound is still searched.
  rows.resize(bound * 10);
  const std::string answer = Answer(IdentifyDocument(rows));
  EXPECT_EQ(ElementText(answer, "CODE"), "0");
  EXPECT_EQ(ElementText(answer, "TIT2"), "Long");
}

// With a reader-preferring lock a stream of identifications kept an upload
// waiting for seconds: some query always held the index.
TEST_F(ServiceTest, AnUploadWaitsBoundedUnderAStreamOfIdentifications) {
  for (uint32_t seed = 1; seed <= 4; ++seed) Upload(seed, "Catalogue", nullptr, -1);
  const std::string query = IdentifyDocument(
      FingerprintOf(Excerpt(SynthMusic(kRate, 40.0, 2), kOffset, 10 * kRate, 10.0, 7), kRate));
  // Both documents are built before the clock runs, so synthesis and fingerprinting do not count
  // as waiting. Their seeds differ from each other and from the stored songs, so neither is taken
  // for a copy.
  const std::string late = UploadDocument(9, "Late");
  const std::string alone = UploadDocument(8, "Alone");
  // The time of an upload with no other load is the measure for the later one, so the limit
  // follows the speed of the machine.
  const auto aloneStarted = std::chrono::steady_clock::now();
  ASSERT_EQ(ElementText(Answer(alone), "CODE"), "0");
  const auto aloneTime = std::chrono::steady_clock::now() - aloneStarted;

  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::vector<std::thread> identifying;
  for (int i = 0; i < 24; ++i) {
    // The threads capture stop, answered and query by reference, so they must be joined before
    // these go out of scope. An ASSERT between here and the join would return early, and
    // destroying a joinable std::thread ends the program.
    identifying.emplace_back([&] {
      while (!stop) {
        if (ElementText(Answer(query), "TIT2") == "Catalogue") ++answered;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto started = std::chrono::steady_clock::now();
  const std::string uploaded = Answer(late);
  const auto waited = std::chrono::steady_clock::now() - started;
  stop = true;
  for (std::thread& thread : identifying) thread.join();

  EXPECT_EQ(ElementText(uploaded, "CODE"), "0");
  // More right answers than threads shows that the stream was really running; without that a short
  // wait would prove nothing.
  EXPECT_GT(answered.load(), 24);
  // The upload's own work (its copy check is a search like the stream's),
  // slowed by the busy cores, plus one query under way. A starved upload
  // would wait as long as the stream runs, here for ever; the slack covers
  // a machine busy with other tests as well.
  EXPECT_LT(waited, 4 * aloneTime + std::chrono::seconds(2))
      << std::chrono::duration<double>(waited).count() << " s under load, "
      << std::chrono::duration<double>(aloneTime).count() << " s alone";
}

}  // namespace
}  // namespace klyra::test
