// A WAV file identified end to end from wine: the excerpt rule, the left
// channel, the fingerprint, the redirector query and the request document,
// checked byte for byte against the native library's, and the records read
// back through their raw slots.
#include <gtest/gtest.h>

#include <algorithm>

#include "protocol/request_documents.h"
#include "support/operation_fixture.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "wine_session.h"
#include "wine_signal.h"

namespace klyra::test {
namespace {

// Two songs around an element of another name; an 8-bit title byte (e9)
// must reach the host unchanged.
const std::string kSongs =
    Envelope("0",
             "<RESULTLIST><SONG><CONFIDENCE>87</CONFIDENCE><TIT2>Caf\xe9 &amp; Bar</TIT2>"
             "<TPE1>The Loopbacks</TPE1><TCON>Pop</TCON><ISRC>GBAYE6500524</ISRC>"
             "<SONGIDWCS>123-456</SONGIDWCS><TLEN>125000</TLEN><POSITION>65000</POSITION></SONG>"
             "<OTHER/><SONG><TIT2>X</TIT2></SONG></RESULTLIST>");

const ValueTable kSongValues = {
    {"count", "2"},
    {"0.title", "Caf\xe9 & Bar"},
    {"0.artist", "The Loopbacks"},
    {"0.genre", "Pop"},
    {"0.isrc", "GBAYE6500524"},
    {"0.error", ""},
    {"0.confidence", "87"},
    {"0.duration", "125000"},
    {"0.album_count", "0"},
    {"0.song_number", "123"},
    {"0.position", "65000"},
    {"0.text",
     "Song{Title=Caf\xe9 & Bar,Confidence=87,Artist=The Loopbacks,Genre Buzzwords=Pop,"
     "ISRC=GBAYE6500524,Duration=125000,Position=65000}"},
    {"1.title", "X"},
    {"1.artist", "(null)"},
    {"1.confidence", "-1"},
    {"1.song_number", "-1"},
    {"1.text", "Song{Title=X,}"},
};

constexpr int32_t kSeconds = 90;  // at least 86: the excerpt starts at 65 s

TEST(WineIdentify, WavFileEndToEndThroughTheRedirector) {
  // 90 s of stereo: the left channel is the suite's signal, the right one
  // another stretch of it, so taking the wrong channel changes the request.
  const int32_t frames = kSeconds * KLYRA_TEST_RATE;
  const std::vector<int16_t> left = WineSamples(0, frames);
  const std::vector<int16_t> right = WineSamples(777777, frames);
  std::vector<int16_t> interleaved;
  for (int32_t i = 0; i < frames; ++i) {
    interleaved.push_back(left[static_cast<size_t>(i)]);
    interleaved.push_back(right[static_cast<size_t>(i)]);
  }
  TempDir dir;
  WavFormat format;
  format.channels = 2;
  format.sampleRate = KLYRA_TEST_RATE;
  WriteWav(dir.File("song.wav"), format, interleaved);

  LoopbackServer service({Script().Send(Ok(kSongs))});
  LoopbackServer redirector({Script().Send(
      LengthAnswer("HTTP/1.1 200 OK", "127.0.0.1\n" + std::to_string(service.Port())))});
  const int32_t refused = LoopbackServer::UnusedPort();
  const HostOutput output =
      RunGroup(SharedWinePrefix(), "identify",
               {std::to_string(refused), std::to_string(redirector.Port()), std::to_string(refused),
                kWineClientId, WindowsPath(dir.File("song.wav")), "-1"});

  ASSERT_EQ(redirector.Requests(1).size(), 1u);
  EXPECT_EQ(redirector.Requests(1)[0],
            "GET /scripts/redirect.php?name=kly_http&cid=" + UrlEncodeText(kWineClientId) +
                " HTTP/1.1\r\nHost:127.0.0.1\r\n\r\n");
  EXPECT_EQ(std::count(output.otherLines.begin(), output.otherLines.end(),
                       "could not connect to redirector; redirect failed"),
            1);

  // Seconds 65 to 75 of the left channel; the song is 90 s long.
  const std::vector<int16_t> excerpt(left.begin() + 65 * KLYRA_TEST_RATE,
                                     left.begin() + 75 * KLYRA_TEST_RATE);
  const std::vector<uint8_t> fingerprint = FingerprintOf(excerpt);
  const std::string expected =
      Post(BuildKlyraRequest(kBuiltInIdentity, kWineClientId, -1, 90000, 65000, View(fingerprint)));
  EXPECT_EQ(service.Requests(1), std::vector<std::string>{expected});
  // Anchors of the document, as the form field carries them.
  EXPECT_EQ(expected.rfind("POST /klyra HTTP/1.0\r\n", 0), 0u);
  for (const char* piece : {"<Q7ACT>ffffffff</Q7ACT>", "<TLEN>90000</TLEN>\r\n<TOFFS>65000</TOFFS>",
                            "<Q7CID>wine client &amp; &lt;7&gt;</Q7CID>"}) {
    EXPECT_NE(expected.find(UrlEncodeText(piece)), std::string::npos) << piece;
  }

  ExpectValues(output, {{"identify.result", "0"}, {"identify.error", ""}});
  ExpectValues(output, Prefixed("result", kSongValues));
  // A file that cannot be opened fails before any exchange and keeps the list.
  ExpectValues(output, {{"missing.result", "1"},
                        {"missing.error",
                         "exception(XX284KR) in IdentifyAudioFile:Could not open wav-file!"}});
  ExpectValues(output, Prefixed("kept", kSongValues));
  EXPECT_EQ(service.Connections(), 1u);
}

}  // namespace
}  // namespace klyra::test
