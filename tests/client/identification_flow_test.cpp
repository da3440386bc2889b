/*
 * Identifies samples and WAV files against a scripted server and compares whole requests, result
 * codes, messages and result lists. Expected requests are built from the same samples through the
 * fingerprint code, so the tests check which samples are chosen and how they are sent, not the
 * fingerprint's own value. File tests go one step further back and check how the excerpt is cut
 * from a file before it takes that path. Scripts are consumed one per connection, so a call
 * refused early must not use one up.
 */
#include <gtest/gtest.h>

#include "client/audio_fingerprint.h"
#include "protocol/base64.h"
#include "support/operation_fixture.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace klyra::test {
namespace {

constexpr int32_t kRate = 11025;

// The base64 fingerprint of samples, as the request carries it.
std::string Fingerprint64(const std::vector<int16_t>& samples, int32_t rate) {
  // The rate matters as much as the samples: the expected text matches only if the client
  // fingerprints the same range at the same rate.
  AudioFingerprint fingerprint(samples.data(), static_cast<int32_t>(samples.size()), rate);
  const FingerprintBytes bytes = fingerprint.Bytes();
  return Base64Encode(bytes.bytes, static_cast<size_t>(bytes.size));
}

// The expected body, compared byte for byte, line ends and the XML comment included. The action is
// given in hexadecimal and appears twice. The lengths are passed as finished lines, each with its
// own line end, or as an empty string when the request must have none.
std::string KlyraDocument(const std::string& action, const std::string& lengths,
                          const std::string& fingerprint) {
  return std::string("<QELVOSDK>\r\n<METHOD>Klyra</METHOD><INPUT>\r\n<AFPTAGS>\r\n<Q7UID>") +
         kBuiltInIdentity + "</Q7UID>\r\n<Q7CID>cid-1</Q7CID>\r\n<Q7ACT>" + action +
         "</Q7ACT>\r\n<!-- NICHT: <Q7SRC>WAV441</Q7SRC> -->\r\n" + lengths +
         "</AFPTAGS>\r\n<MAXRESULTS>10</MAXRESULTS>\r\n<ACTIONID>" + action +
         "</ACTIONID>\r\n<ASEBUFFER>\r\n" + fingerprint +
         "\r\n</ASEBUFFER>\r\n</INPUT>\r\n</QELVOSDK>\r\n";
}

// Another element, loose text and an ALBUM stand between the songs; the reader must pass over them
// and keep the three songs in order.
const std::string kThreeSongs = Envelope(
    "0",
    "<RESULTLIST><SONG><TIT2>One</TIT2><SONGIDWCS>1-1</SONGIDWCS></SONG><OTHER/>"
    "<SONG><TIT2>Two</TIT2></SONG>text<ALBUM/><SONG><TIT2>Three</TIT2></SONG></RESULTLIST>");

class IdentifyTest : public OperationTest {
 protected:
  // Without lengths the request carries neither TLEN nor TOFFS. The default audio is 3 s, or 33075
  // samples, which would be too short for a file but is accepted as samples.
  int32_t Identify(int32_t action = 1, int32_t offsetMs = 0, int32_t durationMs = 0) {
    return client_->IdentifyAudio(audio.data(), static_cast<int32_t>(audio.size()), kRate, offsetMs,
                                  durationMs, action);
  }
  std::vector<int16_t> audio = Tone(3.0, kRate);
};

TEST_F(IdentifyTest, SendsTheDocumentAndReadsSongsInOrder) {
  StartService({Script().Send(Ok(kThreeSongs))});
  // Action -1 is written as its unsigned 32-bit pattern, ffffffff. The offset is passed before the
  // duration, but TLEN comes before TOFFS in the document.
  EXPECT_EQ(Identify(-1, 65000, 86000), 0) << client_->GetErrorMessage();
  EXPECT_EQ(Request(0),
            Post(KlyraDocument("ffffffff", "<TLEN>86000</TLEN>\r\n<TOFFS>65000</TOFFS>\r\n",
                               Fingerprint64(audio, kRate))));
  ASSERT_EQ(client_->GetResultCount(), 3);
  EXPECT_STREQ(client_->GetResult(0)->GetTitle(), "One");
  EXPECT_STREQ(client_->GetResult(1)->GetTitle(), "Two");
  EXPECT_STREQ(client_->GetResult(2)->GetTitle(), "Three");
  EXPECT_EQ(client_->GetResult(3), nullptr);
}

TEST_F(IdentifyTest, NoLengthsAndHexActions) {
  StartService({Script().Send(Ok(Envelope("0", "<RESULTLIST/>"))),
                Script().Send(Ok(Envelope("0", "<RESULTLIST/>")))});
  // 17 is 11 in hexadecimal and 4097 is 1001. Negative lengths are left out just as zeros are.
  EXPECT_EQ(Identify(17, 0, 0), 0);
  EXPECT_EQ(Identify(4097, -5, -1), 0);
  const std::string fingerprint = Fingerprint64(audio, kRate);
  EXPECT_EQ(Request(0), Post(KlyraDocument("11", "", fingerprint)));
  EXPECT_EQ(Request(1), Post(KlyraDocument("1001", "", fingerprint)));
  EXPECT_EQ(client_->GetResultCount(), 0);
}

// Each answer shape, with the code and error text it must give. The client
// first holds one song from an earlier identification.
struct AnswerCase {
  const char* name;
  // The whole HTTP answer with status line and headers, so that a case can also spoil the length
  // or the status.
  std::string answer;
  int32_t code;
  std::string message;  // "=" + text, or "unchanged"
  // 1 where the earlier song must survive, 0 where the list has been emptied.
  int32_t resultsAfter;
};

class IdentifyAnswerTest : public IdentifyTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(IdentifyAnswerTest, CodeMessageAndResultList) {
  const AnswerCase& c = GetParam();
  StartService({Script().Send(Ok(Envelope("0", "<RESULTLIST><SONG/></RESULTLIST>"))),
                Script().Send(c.answer)});
  ASSERT_EQ(Identify(), 0);
  // This call is refused before it connects, so it does not use up the second script. Its message
  // is not empty, which lets "unchanged" be told apart from a message that was cleared.
  client_->IdentifyAudio(nullptr, -1, kRate, 0, 0, 1);  // leaves a known message
  const std::string before = client_->GetErrorMessage();
  EXPECT_EQ(Identify(), c.code);
  EXPECT_EQ(client_->GetErrorMessage(), c.message == "unchanged" ? before : c.message);
  EXPECT_EQ(client_->GetResultCount(), c.resultsAfter);
}

// The two cases that end with an empty list are those whose code 0 was read: the old songs go even
// when the result list then turns out to be missing. An answer without a length is read as an
// empty document and gives the same text as EmptyBody. EarlyClose promises 500 bytes and delivers
// 10, which is a read error with code 8 and not a parse error. An error status does not stop the
// body from being parsed, so a 404 with a good document gives 0 and still leaves the HTTP text as
// message.
INSTANTIATE_TEST_SUITE_P(
    Answers, IdentifyAnswerTest,
    ::testing::Values(
        AnswerCase{"ServiceError", Ok(Envelope("7")), 7, "unchanged", 1},
        AnswerCase{"Syntax", Ok("<QELVOSDK><RESULT>"), 5,
                   "XML Parser ERROR:Error reading Element value. Row:0 Col:0", 1},
        AnswerCase{"EmptyBody", Ok(""), 5, "XML Parser ERROR:Error document empty. Row:0 Col:0", 1},
        AnswerCase{"NoRoot", Ok("<OTHER/>"), 5, "unchanged", 1},
        AnswerCase{"NoResultList", Ok(Envelope("0")), 5,
                   "parse error in IdentifyAudioInternal:<XML_ELEMENT_NOT_FOUND>", 0},
        AnswerCase{"NoCode", Ok("<QELVOSDK><RESULT><RESULTCODE/></RESULT></QELVOSDK>"), 5,
                   "parse error in IdentifyAudioInternal:<XML_ELEMENT_NOT_FOUND>", 1},
        AnswerCase{"CodeWithoutText", Ok(Envelope("")), 5,
                   "parse error in IdentifyAudioInternal:<NUMBER_EXPECTED>", 1},
        AnswerCase{"ErrorPage", LengthAnswer("HTTP/1.0 500 Internal Server Error", "<html>oops"), 5,
                   "XML Parser ERROR:Error reading Element value. Row:0 Col:0", 1},
        AnswerCase{"ErrorStatusWithDocument",
                   LengthAnswer("HTTP/1.0 404 Not Found", Envelope("0", "<RESULTLIST/>")), 0,
                   "HTTP Error:404 Error Message:Not Found", 0},
        AnswerCase{"NoLength", "HTTP/1.0 200 OK\r\n\r\n" + Envelope("0"), 5,
                   "XML Parser ERROR:Error document empty. Row:0 Col:0", 1},
        AnswerCase{"EarlyClose", "HTTP/1.0 200 OK\r\nContent-Length: 500\r\n\r\n<QELVOSDK>", 8,
                   "KRSerializationException in IdentifyAudioInternal:Socket read error", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdentifyTest, UnreachableServer) {
  StartWithoutService();
  ::testing::internal::CaptureStdout();
  // The failure is also printed to standard output, so capturing has to begin before the call.
  EXPECT_EQ(Identify(), 8);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_STREQ(client_->GetErrorMessage(),
               "network exception in IdentifyAudioInternal:connect() failed");
  EXPECT_NE(out.find("catch(NetworkException& e) \n"), std::string::npos);
}

// The pause of 1500 ms makes stage 4 come at least once; as it may repeat, the loop checks
// everything between the third stage and the last instead of a fixed list. Stopping during stage 4
// counts as a time-out, code 10 with a message, unlike a stop at the other stages, which gives 11
// and no text.
TEST_F(IdentifyTest, ListenerStagesInOrderAndTimeouts) {
  StartService(
      {Script().Pause(1500).Send(Ok(Envelope("0", "<RESULTLIST/>"))), Script().StaySilent()});
  RecordingListener patient;
  client_->SetListener(&patient);
  EXPECT_EQ(Identify(), 0);
  ASSERT_GE(patient.stages.size(), 5u);
  EXPECT_EQ(patient.stages.front(), 1);
  EXPECT_EQ(patient.stages[1], 2);
  EXPECT_EQ(patient.stages[2], 3);
  EXPECT_EQ(patient.stages.back(), 5);
  for (size_t i = 3; i + 1 < patient.stages.size(); ++i) EXPECT_EQ(patient.stages[i], 4);

  RecordingListener impatient(4);
  client_->SetListener(&impatient);
  EXPECT_EQ(Identify(), 10);
  EXPECT_STREQ(client_->GetErrorMessage(), "timeout");
  EXPECT_EQ(impatient.stages, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(IdentifyTest, CancellationAtEachStage) {
  // Before stage 3 nothing connects; after stage 5 the request was sent.
  const struct {
    int32_t stage;
    bool connects;
    bool requestSent;
  } cases[] = {{1, false, false}, {2, false, false}, {3, true, false}, {5, true, true}};
  for (const auto& c : cases) {
    // Each case gets a new service, so the connections and requests of the case before it do not
    // count.
    StartService({Script().Send(Ok(Envelope("0", "<RESULTLIST><SONG/></RESULTLIST>")))});
    RecordingListener listener(c.stage);
    client_->SetListener(&listener);
    EXPECT_EQ(Identify(), 11) << c.stage;
    EXPECT_STREQ(client_->GetErrorMessage(), "") << c.stage;
    // At stage 5 the request has gone out and the scripted answer holds a song, yet a cancelled
    // call must not leave it in the list.
    EXPECT_EQ(client_->GetResultCount(), 0);
    if (c.requestSent) {
      EXPECT_NE(Request(0), "<no request>");
    }
    if (!c.connects) {
      EXPECT_EQ(Connections(), 0u) << c.stage;
    }
    // The listener lives only for this turn of the loop, so the client must let go of it before it
    // is destroyed.
    client_->SetListener(nullptr);
  }
}

// Each case breaks one rule and keeps the others, so the message shows which check refused it. No
// script is given because none of these calls may connect.
TEST_F(IdentifyTest, RefusalsBeforeAnyWork) {
  StartService({});
  const struct {
    const int16_t* samples;
    int32_t count;
    int32_t rate;
    const char* message;
  } cases[] = {
      {audio.data(), -1, kRate, "usage error in IdentifyAudioInternal:negative sample count"},
      {nullptr, 10, kRate, "usage error in IdentifyAudioInternal:no samples given"},
      {audio.data(), 100, 4000, "usage error in IdentifyAudioInternal:unsupported sample rate"},
      {audio.data(), 100, 0, "usage error in IdentifyAudioInternal:unsupported sample rate"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(client_->IdentifyAudio(c.samples, c.count, c.rate, 0, 0, 1), 9);
    EXPECT_STREQ(client_->GetErrorMessage(), c.message);
  }
  EXPECT_EQ(Connections(), 0u);
}

TEST_F(IdentifyTest, WithoutClientIdAfterConnecting) {
  // The empty script takes the one connection: unlike the refusals above, the missing id is
  // noticed only after connecting.
  StartService({Script()});
  SetClientId(nullptr);
  EXPECT_EQ(Identify(), 9);
  EXPECT_STREQ(client_->GetErrorMessage(),
               "usage error in IdentifyAudioInternal:client id not set");
}

// A count of 0 is not refused as a negative one is; the request goes out with nothing between the
// ASEBUFFER tags.
TEST_F(IdentifyTest, EmptyFingerprintIsSentEmpty) {
  StartService({Script().Send(Ok(Envelope("0", "<RESULTLIST/>")))});
  EXPECT_EQ(client_->IdentifyAudio(audio.data(), 0, kRate, 0, 0, 1), 0);
  EXPECT_EQ(Request(0), Post(KlyraDocument("1", "", "")));
}

class IdentifyFileTest : public IdentifyTest {
 protected:
  std::string Wav(const WavFormat& format, const std::vector<int16_t>& samples) {
    // The counter gives each file its own name (audio1.wav, audio2.wav), so one test can write
    // several without overwriting.
    const std::string path = dir.File("audio" + std::to_string(++files) + ".wav");
    WriteWav(path, format, samples);
    return path;
  }
  TempDir dir;
  int files = 0;
};

// At 86 s the excerpt runs from 65 s to 75 s and the request names the offset; at 85 s it is the
// first 10 s and TOFFS is left out. A file of 4 s, the shortest tried with success, is sent whole.
// TLEN gives the length of the file, not of the excerpt.
TEST_F(IdentifyFileTest, ExcerptRuleAtItsBoundaries) {
  const int32_t rate = 8000;
  const std::vector<int16_t> song86 = Tone(86.0, rate);
  const std::vector<int16_t> song85(song86.begin(), song86.begin() + 85 * rate);
  const std::vector<int16_t> song4(song86.begin(), song86.begin() + 4 * rate);
  StartService({Script().Send(Ok(Envelope("0", "<RESULTLIST/>"))),
                Script().Send(Ok(Envelope("0", "<RESULTLIST/>"))),
                Script().Send(Ok(Envelope("0", "<RESULTLIST/>")))});
  WavFormat mono;
  mono.sampleRate = rate;
  ASSERT_EQ(client_->IdentifyAudioFile(Wav(mono, song86).c_str(), 1), 0)
      << client_->GetErrorMessage();
  ASSERT_EQ(client_->IdentifyAudioFile(Wav(mono, song85).c_str(), 1), 0);
  ASSERT_EQ(client_->IdentifyAudioFile(Wav(mono, song4).c_str(), 1), 0);
  // At 8000 samples a second this is the range from 520000 up to 600000, or 80000 samples.
  const std::vector<int16_t> from65(song86.begin() + 65 * rate, song86.begin() + 75 * rate);
  const std::vector<int16_t> first10(song86.begin(), song86.begin() + 10 * rate);
  EXPECT_EQ(Request(0), Post(KlyraDocument("1", "<TLEN>86000</TLEN>\r\n<TOFFS>65000</TOFFS>\r\n",
                                           Fingerprint64(from65, rate))));
  EXPECT_EQ(Request(1),
            Post(KlyraDocument("1", "<TLEN>85000</TLEN>\r\n", Fingerprint64(first10, rate))));
  EXPECT_EQ(Request(2),
            Post(KlyraDocument("1", "<TLEN>4000</TLEN>\r\n", Fingerprint64(song4, rate))));
}

TEST_F(IdentifyFileTest, StereoSendsTheLeftChannel) {
  const std::vector<int16_t> music = Tone(5.0, kRate);
  std::vector<int16_t> stereo(music.size() * 2, 0);
  // The right channel stays silent, so mixing both channels or taking the wrong one would change
  // the fingerprint. TLEN must count pairs of samples: 110250 values are 55125 pairs, or 5 s.
  for (size_t i = 0; i < music.size(); ++i) stereo[2 * i] = music[i];
  StartService({Script().Send(Ok(Envelope("0", "<RESULTLIST/>")))});
  WavFormat format;
  format.channels = 2;
  format.sampleRate = kRate;
  ASSERT_EQ(client_->IdentifyAudioFile(Wav(format, stereo).c_str(), 1), 0);
  EXPECT_EQ(Request(0),
            Post(KlyraDocument("1", "<TLEN>5000</TLEN>\r\n", Fingerprint64(music, kRate))));
}

// Three channels at 8000 Hz take 24000 values a second, hence the tripled rate given to Tone. The
// 60 s file is refused for its channels, but the 2 s file for its length, so the length is checked
// first. A rate of 0 must fail as well; only its code is checked. None of these may reach the
// server.
TEST_F(IdentifyFileTest, FileFailures) {
  StartService({});
  WavFormat mono;
  mono.sampleRate = 8000;
  WavFormat three = mono;
  three.channels = 3;
  WavFormat noRate = mono;
  noRate.sampleRate = 0;
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {dir.File("missing.wav"), "exception(XX284KR) in IdentifyAudioFile:Could not open wav-file!"},
      {Wav(mono, Tone(3.9, 8000)), "song is too short"},
      {Wav(three, Tone(60.0, 8000 * 3)), "neither mono nor stereo"},
      {Wav(three, Tone(2.0, 8000 * 3)), "song is too short"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(client_->IdentifyAudioFile(c.path.c_str(), 1), 1) << c.path;
    EXPECT_STREQ(client_->GetErrorMessage(), c.message);
  }
  EXPECT_EQ(client_->IdentifyAudioFile(Wav(noRate, Tone(1.0, 8000)).c_str(), 1), 1);
  EXPECT_EQ(Connections(), 0u);
}

TEST_F(IdentifyFileTest, DataChunkClaimingMoreThanTheFileHolds) {
  StartService({});
  WavFormat mono;
  mono.sampleRate = 8000;
  const std::vector<int16_t> samples = Tone(6.0, 8000);
  WavBuilder builder;
  // The header claims 320000 bytes, or 20 s, while the file holds 6 s, or 96000 bytes. By the
  // claim the excerpt is the first 10 s, so reading runs out of data and the call must fail
  // instead of sending a short excerpt.
  builder.Format(mono).ChunkDeclaring("data", 20 * 8000 * 2, EncodeSamples(mono, samples));
  const std::string path = dir.File("claims.wav");
  builder.Save(path);
  EXPECT_EQ(client_->IdentifyAudioFile(path.c_str(), 1), 1);
  EXPECT_STREQ(client_->GetErrorMessage(), "error when reading wav file");
}

TEST_F(IdentifyFileTest, RegisterFirst) {
  StartService({});
  SetClientId(nullptr);
  // The file does not exist, yet the answer is 9 about the client id and not 1 about the file: the
  // id is checked before the file is opened.
  EXPECT_EQ(client_->IdentifyAudioFile(dir.File("missing.wav").c_str(), 1), 9);
  EXPECT_STREQ(client_->GetErrorMessage(),
               "Register() method must be called (with a valid client ID) !");
}

}  // namespace
}  // namespace klyra::test
