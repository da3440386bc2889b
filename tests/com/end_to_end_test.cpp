// The COM server over the real client core against the scripted loopback
// server: the object made by the class factory, a WAV identification, songs,
// albums, tracks, verify, upload and progress callbacks, all through raw slots.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SDKKlyraCom.h"
#include "base/process_values.h"
#include "com_helpers.h"
#include "net/service_settings.h"
#include "support/com_answers.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace klyra::test {
namespace {

// Typed int32_t because Call builds the slot's signature from the argument types it is given.
constexpr int32_t kRate = 11025;

// ASCII view of a received text, for failure messages.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// An ASCII text as 16-bit characters.
std::u16string Widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Start() comes before any use of client_, as it makes both the service and the client. Songs,
// albums, tracks and the upload are borrowed from client_, so its release in TearDown must be
// enough to bring the module's object count to zero.
class ComEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DllCanUnloadNow(), KLYRA_S_OK); }

  // The settings and the client id belong to the process and not to client_, so they are reset
  // here or the next test would inherit them. client_ is still null when Start() fails early.
  void TearDown() override {
    if (client_ != nullptr) {
      EXPECT_EQ(ReleaseSlot(client_), 0u);
    }
    service_.reset();
    EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_OK);
    ResetSettings();
    SetClientId(nullptr);
  }

  // Starts the service and makes the COM client whose default server it is
  // (both redirectors refuse), registered as cid-com.
  void Start(std::vector<Script> scripts) {
    service_ = std::make_unique<LoopbackServer>(std::move(scripts));
    // Nobody listens on this port, so both redirector attempts fail and the requests go to the
    // service's port, taking its scripts in order.
    const int32_t refused = LoopbackServer::UnusedPort();
    const KlyraServiceSettings settings{
        "127.0.0.1", refused, "127.0.0.1", refused, "127.0.0.1", service_->Port(), 0};
    ASSERT_TRUE(ApplySettings(settings));
    void* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_KlyraIdentificationClient, KLYRA_IID_IClassFactory, &factory),
              KLYRA_S_OK);
    ASSERT_EQ(Call(factory, KLYRA_COM_FACTORY_CREATE_INSTANCE, static_cast<KlyraUnknown*>(nullptr),
                   &IID_IIdentificationClient, &client_),
              KLYRA_S_OK);
    ReleaseSlot(factory);
    TestBstr id(u"cid-com");
    ASSERT_EQ(Call(client_, KLYRA_COM_CLIENT_REGISTER, id.Get()), KLYRA_S_OK);
  }

  KlyraHResult IdentifySamples(int32_t action = 1) {
    return Call(client_, KLYRA_COM_CLIENT_IDENTIFY_AUDIO, audio_.data(),
                static_cast<int32_t>(audio_.size()), kRate, int32_t{0}, int32_t{0}, action);
  }

  // For indices known to be valid: S_FALSE counts as a failure here. The song is lent without a
  // reference and lasts until the next identification rebuilds the wrappers, unless the caller
  // adds one.
  ISong* Result(int32_t index) {
    ISong* song = nullptr;
    EXPECT_EQ(Call(client_, KLYRA_COM_CLIENT_GET_RESULT, index, &song), KLYRA_S_OK);
    return song;
  }

  // A field the record lacks answers S_FALSE with an empty BSTR, not a null one, so the null check
  // holds for either expected code.
  std::u16string Text(void* object, int slot, KlyraHResult expected = KLYRA_S_OK) {
    KlyraHResult result;
    const ReceivedText text = TextFromSlot(object, slot, &result);
    EXPECT_EQ(result, expected) << slot;
    EXPECT_FALSE(text.null);
    return text.chars;
  }

  int32_t Number(void* object, int slot) {
    KlyraHResult result;
    const int32_t value = NumberFromSlot(object, slot, &result);
    EXPECT_EQ(result, KLYRA_S_OK) << slot;
    return value;
  }

  // Gives a placeholder when fewer than index + 1 requests came, so that a search in it fails
  // normally and nothing is read past the end.
  std::string Request(size_t index) {
    const auto requests = service_->Requests(index + 1);
    return requests.size() > index ? requests[index] : std::string("<no request>");
  }

  void* client_ = nullptr;
  std::unique_ptr<LoopbackServer> service_;
  std::vector<int16_t> audio_ = Tone(5.0, kRate);  // files need at least 4 s
};

TEST_F(ComEndToEndTest, TheWholeRoadThroughTheInterfaces) {
  // The answers are used up in call order: identification, album query, track query, verify,
  // upload. A call added or moved below needs its answer at the same place, and Request(4) is the
  // upload.
  Start({Script().Send(Ok(kComTwoSongs)), Script().Send(Ok(kComOneAlbum)),
         Script().Send(Ok(kComTwoTracks)), Script().Send(Ok(kComMatch)),
         Script().Send(Ok(Envelope("0")))});
  TempDir dir;
  const std::string path = dir.File("caf\xe9.wav");  // the 8-bit name the BSTR turns into
  WriteWav(path, WavFormat{1, 1, kRate, 16, 0}, audio_);
  // Only the ASCII part goes through Widened(); a signed char 0xE9 would widen to 0xFFE9, so the
  // accented letter is added as U+00E9.
  TestBstr file(Widened(dir.File("caf")) + u"\u00e9.wav");
  ASSERT_EQ(Call(client_, KLYRA_COM_CLIENT_IDENTIFY_AUDIO_FILE, file.Get(), int32_t{1}), 0)
      << Narrow(Text(client_, KLYRA_COM_CLIENT_GET_ERROR_MESSAGE));
  ASSERT_EQ(Number(client_, KLYRA_COM_CLIENT_GET_RESULT_COUNT), 2);

  ISong* song = Result(0);
  EXPECT_EQ(Text(song, KLYRA_COM_SONG_GET_TITLE), u"Caf\u00e9 Noir");
  EXPECT_EQ(Text(song, KLYRA_COM_SONG_GET_ARTIST), u"Les \u20acuros");
  EXPECT_EQ(Text(song, KLYRA_COM_SONG_GET_GENRE, KLYRA_S_FALSE), u"");
  EXPECT_EQ(Number(song, KLYRA_COM_SONG_GET_CONFIDENCE), 87);
  EXPECT_EQ(Number(song, KLYRA_COM_SONG_GET_SONG_NUMBER), 123);
  KlyraHResult result;
  // NumberFromSlot starts its value at -12345, so the -1 was written by the call, together with
  // S_FALSE for a number that is not there.
  EXPECT_EQ(NumberFromSlot(Result(1), KLYRA_COM_SONG_GET_SONG_NUMBER, &result), -1);
  EXPECT_EQ(result, KLYRA_S_FALSE);

  ASSERT_EQ(Call(song, KLYRA_COM_SONG_QUERY_ALBUMS), 0);
  ASSERT_EQ(Number(song, KLYRA_COM_SONG_GET_ALBUM_COUNT), 1);
  IAlbum* album = nullptr;
  ASSERT_EQ(Call(song, KLYRA_COM_SONG_GET_ALBUM, int32_t{0}, &album), KLYRA_S_OK);
  EXPECT_EQ(Text(album, KLYRA_COM_ALBUM_GET_TITLE), u"\u00c9t\u00e9");
  EXPECT_EQ(Number(album, KLYRA_COM_ALBUM_GET_TRACK_NUMBER), 12);
  EXPECT_EQ(Text(album, KLYRA_COM_ALBUM_GET_EAN, KLYRA_S_FALSE), u"");

  ASSERT_EQ(Call(album, KLYRA_COM_ALBUM_QUERY_TRACKS), 0);
  ASSERT_EQ(Number(album, KLYRA_COM_ALBUM_GET_TRACK_COUNT), 2);
  ISong* track = nullptr;
  ASSERT_EQ(Call(album, KLYRA_COM_ALBUM_GET_TRACK, int32_t{1}, &track), KLYRA_S_OK);
  EXPECT_EQ(Text(track, KLYRA_COM_SONG_GET_TITLE), u"Second");
  void* trackTable = nullptr;
  // A track is handed out as ISong, and its track number and media index need the ITrack table.
  // QueryInterface adds a reference, which would keep the track alive past the client if not
  // released.
  ASSERT_EQ(Call(track, KLYRA_COM_QUERY_INTERFACE, &IID_ITrack, &trackTable), KLYRA_S_OK);
  EXPECT_EQ(Number(trackTable, KLYRA_COM_TRACK_GET_TRACK_NUMBER), 2);
  EXPECT_EQ(Number(trackTable, KLYRA_COM_TRACK_GET_MEDIA_INDEX), 1);
  ReleaseSlot(trackTable);

  int32_t matched = -1, position = -1;
  EXPECT_EQ(Call(song, KLYRA_COM_SONG_VERIFY, audio_.data(), static_cast<int32_t>(audio_.size()),
                 kRate, int32_t{0}, int32_t{0}, &matched, &position),
            0);
  EXPECT_EQ(matched, 1);
  EXPECT_EQ(position, 4321);

  IUploadJob* upload = nullptr;
  ASSERT_EQ(Call(client_, KLYRA_COM_CLIENT_CREATE_UPLOAD, &upload), KLYRA_S_OK);
  TestBstr title(u"\u00c7a va");
  EXPECT_EQ(Call(upload, KLYRA_COM_UPLOAD_SET_TITLE, title.Get()), KLYRA_S_OK);
  EXPECT_EQ(Call(upload, KLYRA_COM_UPLOAD_START_FINGERPRINT, kRate), KLYRA_S_OK);
  EXPECT_EQ(Call(upload, KLYRA_COM_UPLOAD_FEED_SAMPLES, audio_.data(),
                 static_cast<int32_t>(audio_.size())),
            KLYRA_S_OK);
  EXPECT_EQ(Call(upload, KLYRA_COM_UPLOAD_UPLOAD), 0);
  // The request carries its fields URL-encoded, so the expected text is encoded the same way
  // before the search.
  EXPECT_NE(Request(4).find(UrlEncodeText(kComUploadTag)), std::string::npos);
  EXPECT_NE(Request(0).find(UrlEncodeText("<Q7CID>cid-com</Q7CID>")), std::string::npos);
}

TEST_F(ComEndToEndTest, WithoutClientIdIdentifyGivesEightAndVerifyNine) {
  Start({Script().Send(Ok(kComTwoSongs))});
  ASSERT_EQ(IdentifySamples(), 0);
  ISong* kept = Result(0);
  // The failing identifications below replace the wrappers, so Verify needs this one held.
  AddRefSlot(kept);
  ASSERT_EQ(Call(client_, KLYRA_COM_CLIENT_REGISTER, KlyraBstr{}), KLYRA_S_OK);
  TempDir dir;
  WriteWav(dir.File("a.wav"), WavFormat{1, 1, kRate, 16, 0}, audio_);
  TestBstr file(Widened(dir.File("a.wav")));
  // The core's 9, mapped, with the messages of the file and the sample paths.
  EXPECT_EQ(Call(client_, KLYRA_COM_CLIENT_IDENTIFY_AUDIO_FILE, file.Get(), int32_t{1}), 8);
  EXPECT_EQ(Text(client_, KLYRA_COM_CLIENT_GET_ERROR_MESSAGE),
            u"Register() method must be called (with a valid client ID) !");
  EXPECT_EQ(IdentifySamples(), 8);
  EXPECT_EQ(Text(client_, KLYRA_COM_CLIENT_GET_ERROR_MESSAGE),
            u"usage error in IdentifyAudioInternal:client id not set");
  EXPECT_EQ(Number(client_, KLYRA_COM_CLIENT_GET_RESULT_COUNT), 2);  // records kept
  int32_t matched = 0, position = 0;
  // Verify gives the core's 9 unmapped, where the identification calls turn it into 8.
  EXPECT_EQ(Call(kept, KLYRA_COM_SONG_VERIFY, audio_.data(), static_cast<int32_t>(audio_.size()),
                 kRate, int32_t{0}, int32_t{0}, &matched, &position),
            9);
  EXPECT_EQ(ReleaseSlot(kept), 0u);
}

TEST_F(ComEndToEndTest, ActionsAdmittedAndRefused) {
  Start({Script().Send(Ok(kComTwoSongs))});
  EXPECT_EQ(IdentifySamples(4097), 0);
  const int32_t count = Number(client_, KLYRA_COM_CLIENT_GET_RESULT_COUNT);
  EXPECT_EQ(count, 2);
  for (int32_t i = 0; i < count; ++i) EXPECT_NE(Result(i), nullptr);
  ISong* past = nullptr;
  // count is the first index past the end; Result() would not do here, as it expects S_OK.
  EXPECT_EQ(Call(client_, KLYRA_COM_CLIENT_GET_RESULT, count, &past), KLYRA_S_FALSE);
  ISong* first = Result(0);
  EXPECT_EQ(IdentifySamples(4), KLYRA_E_INVALIDARG);
  EXPECT_EQ(Result(0), first);
  EXPECT_EQ(service_->Connections(), 1u);  // nothing sent for the refused action
}

// A callback stopping identification at each stage: 11, or 10 for stage 4,
// which is asked only while a slow answer is awaited.
TEST_F(ComEndToEndTest, CallbackStopsIdentificationAtEachStage) {
  const std::string answer = Ok(Envelope("0", "<RESULTLIST/>"));
  // The paused answer must fall to the run with stopAt 4, as that stage is asked only during a
  // wait. Changing the order of the cases below therefore means changing the order of these
  // scripts.
  Start({Script().Send(answer), Script().Send(answer), Script().Pause(1200).Send(answer),
         Script().Send(answer)});
  RecordingCallback callback;
  ASSERT_EQ(Call(client_, KLYRA_COM_CLIENT_SET_LISTENER, &callback), KLYRA_S_OK);
  const struct {
    int32_t stopAt;
    KlyraHResult expected;
  } cases[] = {{1, 11}, {2, 11}, {3, 11}, {5, 11}, {4, 10}, {0, 0}};
  for (const auto& c : cases) {
    callback.stopAt = c.stopAt;
    callback.stages.clear();
    EXPECT_EQ(IdentifySamples(), c.expected) << c.stopAt;
    ASSERT_FALSE(callback.stages.empty());
    // A refusal ends the run at once, so its stage is the last one recorded. No stage is 0, so
    // stopAt 0 lets the run go through to 5.
    EXPECT_EQ(callback.stages.back(), c.stopAt == 0 ? 5 : c.stopAt);
  }
  EXPECT_EQ(callback.unknownCalls, 0);
}

TEST_F(ComEndToEndTest, SongCallbackStopsTheAlbumQuery) {
  Start({Script().Send(Ok(kComTwoSongs)), Script().Send(Ok(kComOneAlbum)),
         Script().Send(Ok(kComOneAlbum)), Script().Send(Ok(kComOneAlbum))});
  ASSERT_EQ(IdentifySamples(), 0);
  ISong* song = Result(0);
  RecordingCallback callback;
  // The listener is set on the song after identification, so it is asked about the album query
  // alone.
  ASSERT_EQ(Call(song, KLYRA_COM_SONG_SET_LISTENER, &callback), KLYRA_S_OK);
  for (int32_t stage : {1, 3, 5}) {
    callback.stopAt = stage;
    EXPECT_EQ(Call(song, KLYRA_COM_SONG_QUERY_ALBUMS), 11) << stage;
    // Even a stop at stage 5 leaves no albums on the song, and the song can be queried again
    // afterwards.
    EXPECT_EQ(Number(song, KLYRA_COM_SONG_GET_ALBUM_COUNT), 0);
  }
  callback.stopAt = 0;
  EXPECT_EQ(Call(song, KLYRA_COM_SONG_QUERY_ALBUMS), 0);
  EXPECT_EQ(Number(song, KLYRA_COM_SONG_GET_ALBUM_COUNT), 1);
}

}  // namespace
}  // namespace klyra::test
