#include <gtest/gtest.h>

#include "base/process_values.h"
#include "client/audio_fingerprint.h"
#include "protocol/base64.h"
#include "support/operation_fixture.h"

namespace klyra::test {
namespace {

std::string UploadDocument(const std::string& tags, const std::string& fingerprint) {
  return std::string("<QELVOSDK>\r\n<METHOD>Upload</METHOD><INPUT>\r\n<AFPTAGS>\r\n<Q7UID>") +
         kBuiltInIdentity + "</Q7UID>\r\n<Q7CID>cid-1</Q7CID>\r\n<Q7ACT>1001</Q7ACT>\r\n<TLEN>" +
         tags + "</AFPTAGS>\r\n<ACTIONID>1001</ACTIONID>\r\n<ASEBUFFER>\r\n" + fingerprint +
         "\r\n</ASEBUFFER>\r\n</INPUT>\r\n</QELVOSDK>\r\n";
}

std::string Fingerprint64(const std::vector<int16_t>& samples, int32_t rate) {
  AudioFingerprint fingerprint(samples.data(), static_cast<int32_t>(samples.size()), rate);
  const FingerprintBytes bytes = fingerprint.Bytes();
  return Base64Encode(bytes.bytes, static_cast<size_t>(bytes.size));
}

class UploadTest : public OperationTest {
 protected:
  UploadJob* Job(std::vector<Script> scripts) {
    StartService(std::move(scripts));
    return client_->CreateUpload();
  }
  void Feed(UploadJob* job, const std::vector<int16_t>& samples, size_t block) {
    for (size_t at = 0; at < samples.size(); at += block) {
      const size_t n = std::min(block, samples.size() - at);
      job->FeedSamples(samples.data() + at, static_cast<int32_t>(n));
    }
  }
};

TEST_F(UploadTest, WithoutTagsAndWithEveryTag) {
  UploadJob* job = Job({Script().Send(Ok(Envelope("0"))), Script().Send(Ok(Envelope("0")))});
  ASSERT_NE(job, nullptr);
  const std::vector<int16_t> audio = Tone(1.5, 44100);
  job->StartFingerprint(44100);
  Feed(job, audio, 1000);
  EXPECT_EQ(job->Upload(), 0) << job->GetErrorMessage();
  const std::string fingerprint = Fingerprint64(audio, 44100);
  EXPECT_EQ(Request(0), Post(UploadDocument("1000</TLEN>\r\n", fingerprint)));

  job->SetTitle("first");
  job->SetTitle("Rock & <Roll>");
  job->SetArtist("Artist");
  job->SetGenre("Genre");
  job->SetAlbum("Album");
  job->SetReleaseDate("2001");
  job->SetTrackNumber(0);
  job->SetMediaIndex(2);
  EXPECT_EQ(job->Upload(), 0);
  EXPECT_EQ(Request(1), Post(UploadDocument(
                            "1000</TLEN>\r\n<TIT2>Rock &amp; &lt;Roll&gt;</TIT2>\r\n"
                            "<TPE1>Artist</TPE1>\r\n<TCON>Genre</TCON>\r\n<TALB>Album</TALB>\r\n"
                            "<TDOR>2001</TDOR>\r\n<TRCK>0</TRCK>\r\n<MEDIAINDEX>2</MEDIAINDEX>\r\n",
                            fingerprint)));
}

TEST_F(UploadTest, RestartKeepsCountingSamples) {
  UploadJob* job = Job({Script().Send(Ok(Envelope("0")))});
  const std::vector<int16_t> before = Tone(1.0, 22050);
  const std::vector<int16_t> after = Tone(2.0, 22050);
  job->StartFingerprint(22050);
  Feed(job, before, 4096);
  job->StartFingerprint(22050);
  Feed(job, after, 777);
  job->SetTrackNumber(5);
  job->SetTrackNumber(-1);
  EXPECT_EQ(job->Upload(), 0);
  EXPECT_EQ(Request(0), Post(UploadDocument("3000</TLEN>\r\n", Fingerprint64(after, 22050))));
}

TEST_F(UploadTest, Failures) {
  UploadJob* job = Job({Script().Send(Ok(Envelope("2"))), Script().Send(Ok("<QELVOSDK/>")),
                        Script().Send(Ok("garbage"))});
  EXPECT_EQ(job->Upload(), 9);
  EXPECT_STREQ(job->GetErrorMessage(), "usage error in Upload:fingerprint not started");
  job->StartFingerprint(0);
  const std::vector<int16_t> audio = Tone(1.0, 8000);
  job->FeedSamples(audio.data(), 8000);
  EXPECT_EQ(job->Upload(), 9);
  job->StartFingerprint(8000);
  job->FeedSamples(audio.data(), -3);
  job->FeedSamples(nullptr, 10);
  job->FeedSamples(audio.data(), 8000);
  EXPECT_EQ(job->Upload(), 7);
  EXPECT_STREQ(job->GetErrorMessage(), "server returned error code 2");
  EXPECT_EQ(job->Upload(), 5);
  EXPECT_STREQ(job->GetErrorMessage(), "parse error in Upload:<XML_ELEMENT_NOT_FOUND>");
  EXPECT_EQ(job->Upload(), 5);
  service_.reset();
  EXPECT_EQ(job->Upload(), 8);
  EXPECT_STREQ(job->GetErrorMessage(), "network exception in Upload:connect() failed");
}

TEST_F(UploadTest, MissingClientIdIsRefused) {
  UploadJob* job = Job({Script()});
  job->StartFingerprint(8000);
  SetClientId(nullptr);
  EXPECT_EQ(job->Upload(), 9);
  EXPECT_STREQ(job->GetErrorMessage(), "usage error in Upload:client id not set");
}

TEST_F(UploadTest, OneJobPerClientSelectedOnce) {
  StartService({});
  ::testing::internal::CaptureStdout();
  UploadJob* job = client_->CreateUpload();
  UploadJob* again = client_->CreateUpload();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(job, again);
  // One selection: two refused redirectors and the fallback line.
  EXPECT_EQ(out,
            "could not connect to redirector; redirect failed\n"
            "could not connect to redirector; redirect failed\n"
            "all redirectors failed, using default server\n");
  job->AddRef();
  job->Release();
  job->AddRef();
  client_->Release();  // the job survives with the host's reference
  client_ = nullptr;
  EXPECT_STREQ(job->GetErrorMessage(), "");
  job->Release();
}

// The redirector reads the request and closes: the read error is the
// client's message and no job is made; nothing leaves CreateUpload.
TEST_F(UploadTest, RedirectorClosingTheConnectionGivesNoJob) {
  LoopbackServer redirector({Script(), Script()});
  const KlyraServiceSettings settings{"127.0.0.1",
                                      redirector.Port(),
                                      "127.0.0.1",
                                      redirector.Port(),
                                      "127.0.0.1",
                                      LoopbackServer::UnusedPort(),
                                      0};
  ASSERT_TRUE(ApplySettings(settings));
  client_ = new ClientObject;
  UploadJob* job = nullptr;
  EXPECT_NO_THROW(job = client_->CreateUpload());
  EXPECT_EQ(job, nullptr);
  EXPECT_STREQ(client_->GetErrorMessage(),
               "KRSerializationException in CreateUpload:Socket read error");
}

}  // namespace
}  // namespace klyra::test
