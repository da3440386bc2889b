// The SDK's own operations against the server over loopback, through the
// redirector: upload a recording, identify a noisy excerpt of it, verify it,
// browse its album and tracks, and ping.
#include <gtest/gtest.h>

#include "SDKKlyra.h"
#include "client/client_object.h"
#include "net/service_settings.h"
#include "server_fixture.h"

namespace klyra::test {
namespace {

constexpr int32_t kRate = 22050;

class SdkLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const KlyraServiceSettings settings{"127.0.0.1", served_.Port(), "127.0.0.1", served_.Port(),
                                        "127.0.0.1", served_.Port(), 3000};
    // The settings are not tied to one client, so they are applied before the client is made and
    // reset in TearDown. Otherwise a later test would inherit the port of a server that is gone.
    ASSERT_TRUE(ApplySettings(settings));
    client_ = new ClientObject;
    client_->Register("sdk-test-client");
  }
  // GoogleTest runs TearDown before the fixture's members are destroyed, so served_ is still up
  // while the client is released.
  void TearDown() override {
    client_->Release();
    ResetSettings();
  }

  // The rate is given before the samples, and Upload comes last, once the tags and the fingerprint
  // are complete. A failed ASSERT returns from this helper only; the test body goes on.
  void Upload(const std::vector<int16_t>& song, const char* title, const char* album,
              int32_t track) {
    UploadJob* job = client_->CreateUpload();
    ASSERT_NE(job, nullptr);
    job->SetTitle(title);
    job->SetArtist("SDK Artist");
    job->SetAlbum(album);
    job->SetTrackNumber(track);
    job->StartFingerprint(kRate);
    job->FeedSamples(song.data(), static_cast<int32_t>(song.size()));
    ASSERT_EQ(job->Upload(), 0) << job->GetErrorMessage();
  }

  ServedCatalogue served_;
  IdentificationClient* client_ = nullptr;
};

TEST_F(SdkLoopbackTest, EveryOperationAgainstTheServer) {
  EXPECT_EQ(client_->Ping(), 0) << client_->GetErrorMessage();
  const std::vector<int16_t> first = SynthMusic(kRate, 40.0, 21);
  const std::vector<int16_t> second = SynthMusic(kRate, 40.0, 22);
  Upload(first, "SDK First", "SDK Album", 1);
  Upload(second, "SDK Second", "SDK Album", 2);

  // 15.001 s into the second song, 10 s long, 12 dB below white noise.
  const std::vector<int16_t> excerpt = Excerpt(second, 15 * kRate + 22, 10 * kRate, 12.0, 4);
  ASSERT_EQ(client_->IdentifyAudio(excerpt.data(), static_cast<int32_t>(excerpt.size()), kRate,
                                   15001, 40000, 1),
            0)
      << client_->GetErrorMessage();
  ASSERT_EQ(client_->GetResultCount(), 1);
  Song* song = client_->GetResult(0);
  EXPECT_STREQ(song->GetTitle(), "SDK Second");
  EXPECT_STREQ(song->GetArtist(), "SDK Artist");
  // Song numbers follow the order of upload, which holds here because each test has a fixture, and
  // so a catalogue, of its own.
  EXPECT_EQ(song->GetSongNumber(), 2);
  EXPECT_GT(song->GetConfidence(), 50);
  // The excerpt starts at sample 15 * 22050 + 22 = 330772, which is 15000.998 ms, so 15001 is the
  // true place and 150 ms either way passes.
  EXPECT_NEAR(song->GetPosition(), 15001, 150);

  // Both start at -5, a value the checks below reject, so a Verify that returns 0 without filling
  // them in still fails the test.
  int32_t matched = -5, position = -5;
  ASSERT_EQ(song->Verify(excerpt.data(), static_cast<int32_t>(excerpt.size()), kRate, 0, 0,
                         &matched, &position),
            0)
      << song->GetErrorMessage();
  EXPECT_EQ(matched, 1);
  EXPECT_NEAR(position, 15001, 150);

  ASSERT_EQ(song->QueryAlbums(), 0) << song->GetErrorMessage();
  ASSERT_EQ(song->GetAlbumCount(), 1);
  Album* album = song->GetAlbum(0);
  EXPECT_STREQ(album->GetTitle(), "SDK Album");
  EXPECT_EQ(album->GetTrackNumber(), 2);
  ASSERT_EQ(album->QueryTracks(), 0) << album->GetErrorMessage();
  ASSERT_EQ(album->GetTrackCount(), 2);
  EXPECT_STREQ(album->GetTrack(0)->GetTitle(), "SDK First");
  EXPECT_EQ(album->GetTrack(1)->GetTrackNumber(), 2);

  // A recording that was never uploaded: no result, not a wrong song.
  const std::vector<int16_t> unknown = SynthMusic(kRate, 10.0, 23);
  ASSERT_EQ(
      client_->IdentifyAudio(unknown.data(), static_cast<int32_t>(unknown.size()), kRate, 0, 0, 1),
      0);
  // The earlier identification left one result on this same client, so 0 also shows that the new
  // call replaced it. Finding nothing is not an error: the call itself returns 0.
  EXPECT_EQ(client_->GetResultCount(), 0);
}

}  // namespace
}  // namespace klyra::test
