#include <gtest/gtest.h>

#include "base/process_values.h"
#include "support/operation_fixture.h"

namespace klyra::test {
namespace {

const std::string kPingDocument =
    "<QELVOSDK>\r\n   <METHOD>Ping</METHOD>\r\n   <Q7CID>cid-1</Q7CID>\r\n</QELVOSDK>\r\n";

TEST_F(OperationTest, PingAnswers) {
  const struct {
    const char* name;
    std::string answer;
    int32_t code;
    const char* message;  // null: unchanged
  } cases[] = {
      {"ok", Ok(Envelope("0")), 0, nullptr},
      {"service error", Ok(Envelope("3")), 7, nullptr},
      {"error page", LengthAnswer("HTTP/1.0 500 Oops", "<html><body>x</html>"), 5,
       "XML Parser ERROR:Error reading end tag. Row:1 Col:14"},
      {"no code", Ok("<QELVOSDK><RESULT><RESULTCODE/></RESULT></QELVOSDK>"), 5,
       "parse error in Ping:<XML_ELEMENT_NOT_FOUND>"},
  };
  for (const auto& c : cases) {
    StartService({Script().Send(c.answer)});
    EXPECT_EQ(client_->Ping(), c.code) << c.name;
    EXPECT_STREQ(client_->GetErrorMessage(), c.message != nullptr ? c.message : "") << c.name;
    EXPECT_EQ(Request(0), Post(kPingDocument)) << c.name;
  }
}

TEST_F(OperationTest, PingRefusals) {
  StartWithoutService();
  EXPECT_EQ(client_->Ping(), 8);
  EXPECT_STREQ(client_->GetErrorMessage(), "network exception in Ping:connect() failed");
  SetClientId(nullptr);
  EXPECT_EQ(client_->Ping(), 9);
  EXPECT_STREQ(client_->GetErrorMessage(), "usage error in Ping:client id not set");
}

// Identifies once to obtain a song record from the service, then verifies.
class VerifyTest : public OperationTest {
 protected:
  Song* SongFromService(std::vector<Script> more) {
    std::vector<Script> scripts{Script().Send(
        Ok(Envelope("0", "<RESULTLIST><SONG><SONGIDWCS>42-7</SONGIDWCS></SONG></RESULTLIST>")))};
    for (Script& s : more) scripts.push_back(std::move(s));
    StartService(std::move(scripts));
    EXPECT_EQ(
        client_->IdentifyAudio(audio.data(), static_cast<int32_t>(audio.size()), 8000, 0, 0, 1), 0);
    return client_->GetResult(0);
  }
  int32_t Verify(Song* song, int32_t offsetMs = 0, int32_t durationMs = 0) {
    return song->Verify(audio.data(), static_cast<int32_t>(audio.size()), 8000, offsetMs,
                        durationMs, &matched, &position);
  }
  std::vector<int16_t> audio = Tone(2.0, 8000);
  int32_t matched = 77;
  int32_t position = 77;
};

TEST_F(VerifyTest, MatchPositionAnswers) {
  const struct {
    const char* text;
    int32_t matched;
    int32_t position;
  } cases[] = {{"1500", 1, 1500}, {"-1", 0, -1}, {"abc", 1, 0}};
  std::vector<Script> scripts;
  for (const auto& c : cases) {
    scripts.push_back(Script().Send(
        Ok(Envelope("0", std::string("<MATCHPOSITION>") + c.text + "</MATCHPOSITION>"))));
  }
  Song* song = SongFromService(std::move(scripts));
  ASSERT_NE(song, nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Verify(song), 0) << song->GetErrorMessage();
    EXPECT_EQ(matched, cases[i].matched) << cases[i].text;
    EXPECT_EQ(position, cases[i].position) << cases[i].text;
  }
  const std::string request = Request(1);
  EXPECT_NE(request.find(UrlEncodeText("<OTHERSONGIDWCS>42-7</OTHERSONGIDWCS>")),
            std::string::npos);
  EXPECT_NE(request.find(UrlEncodeText("<Q7ACT>2001</Q7ACT>")), std::string::npos);
  EXPECT_EQ(request.find("TOFFS"), std::string::npos);
  EXPECT_EQ(request.find("TLEN"), std::string::npos);
}

TEST_F(VerifyTest, FailuresLeaveTheOutValues) {
  Song* song = SongFromService(
      {Script().Send(Ok(Envelope("4"))), Script().Send(Ok(Envelope("0"))), Script()});
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(Verify(song, -5, 3000), 7);
  EXPECT_EQ(Request(1).find("TOFFS"), std::string::npos);
  EXPECT_NE(Request(1).find(UrlEncodeText("<TLEN>3000</TLEN>")), std::string::npos);
  EXPECT_EQ(Verify(song), 5);
  EXPECT_STREQ(song->GetErrorMessage(), "parse error in Verfy:<XML_ELEMENT_NOT_FOUND>");
  SetClientId(nullptr);
  EXPECT_EQ(Verify(song), 9);
  EXPECT_STREQ(song->GetErrorMessage(), "usage error in Verfy:client id not set");
  EXPECT_EQ(matched, 77);
  EXPECT_EQ(position, 77);
  service_.reset();
  SetClientId("cid-1");
  EXPECT_EQ(Verify(song), 8);
  EXPECT_STREQ(song->GetErrorMessage(), "network exception in Verfy:connect() failed");
}

}  // namespace
}  // namespace klyra::test

namespace klyra::test {
namespace {

// The ping's and the upload's waits ask the client's listener at stage 4: one
// that stops there ends them with the time-out code against a server that
// takes the request and never answers (before, they asked nothing and waited
// as long as the server did).
TEST_F(OperationTest, PingAndUploadAskTheClientsListenerWhileTheyWait) {
  for (const bool upload : {false, true}) {
    IdentificationClient* client = StartService({Script().StaySilent()});
    // The job is made before the listener is set: it follows the client's.
    UploadJob* job = upload ? client->CreateUpload() : nullptr;
    RecordingListener listener(KLYRA_STAGE_WAITING);
    client->SetListener(&listener);
    int32_t code;
    if (upload) {
      job->StartFingerprint(11025);
      const std::vector<int16_t> samples = Tone(1.0, 11025);
      job->FeedSamples(samples.data(), static_cast<int32_t>(samples.size()));
      code = job->Upload();
      EXPECT_STREQ(job->GetErrorMessage(), "timeout");
    } else {
      code = client->Ping();
      EXPECT_STREQ(client->GetErrorMessage(), "timeout");
    }
    EXPECT_EQ(code, KLYRA_TIMEOUT) << (upload ? "upload" : "ping");
    EXPECT_EQ(listener.stages, std::vector<int32_t>{KLYRA_STAGE_WAITING});
    client->SetListener(nullptr);
  }
}

// A job kept after its client is released asks the default listener, never
// the client's, which need not outlive the client.
TEST_F(OperationTest, AnUploadJobForgetsTheListenerOfAReleasedClient) {
  IdentificationClient* client = StartService({Script().Pause(300).Send(Ok(Envelope("0")))});
  RecordingListener listener(KLYRA_STAGE_WAITING);
  client->SetListener(&listener);
  UploadJob* job = client->CreateUpload();
  job->AddRef();
  client_->Release();
  client_ = nullptr;
  job->StartFingerprint(11025);
  const std::vector<int16_t> samples = Tone(1.0, 11025);
  job->FeedSamples(samples.data(), static_cast<int32_t>(samples.size()));
  EXPECT_EQ(job->Upload(), KLYRA_OK) << job->GetErrorMessage();
  EXPECT_TRUE(listener.stages.empty());
  job->Release();
}

}  // namespace
}  // namespace klyra::test
