// The COM server under wine: a plain C COM client (group_com.c) that drives
// every interface through raw slots against the loopback server, and the
// registration as wine's regsvr32 and reg see it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "SDKKlyraCom.h"
#include "support/com_answers.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "wine_session.h"
#include "wine_signal.h"

namespace klyra::test {
namespace {

// HRESULTs as the host prints them (signed decimal).
std::string Printed(uint32_t hresult) { return std::to_string(static_cast<int32_t>(hresult)); }

using WineCom = WineSessionTest;

TEST_F(WineCom, EveryInterfaceThroughRawSlots) {
  TempDir dir;
  WavFormat format;
  format.sampleRate = KLYRA_TEST_RATE;
  WriteWav(dir.File("com.wav"), format, WineSamples(0, 5 * KLYRA_TEST_RATE));
  const std::string empty = Ok(Envelope("0", "<RESULTLIST/>"));
  // One script per connection, in the order of the host's cases.
  StartServer({
      Script().Send(Ok(kComTwoSongs)),   // identification
      Script().Send(Ok(kComOneAlbum)),   // QueryAlbums
      Script().Send(Ok(kComTwoTracks)),  // QueryTracks
      Script().Send(Ok(kComMatch)),      // Verify
      Script().Send(Ok(Envelope("0"))),  // Upload
      Script().Send(empty),              // callback stops at stage 3
      Script().Send(empty),              // at stage 5
      Script().Pause(1500).Send(empty),  // at stage 4, while the answer is awaited
      Script().Send(empty),              // song callback stops QueryAlbums at stage 3
  });
  const HostOutput output = RunSession("com", {WindowsPath(dir.File("com.wav"))});

  ExpectValues(output, {
                           {"client.version", KLYRA_VERSION},
                           {"unregistered.result", "8"},
                           {"unregistered.error",
                            "Register() method must be called (with a valid client ID) !"},
                           {"identify.result", "0"},
                           {"songs.count", "2"},
                           {"song0.title", "Caf\u00e9 Noir"},
                           {"song0.title.hr", "0"},
                           {"song0.artist", "Les \u20acuros"},
                           {"song0.genre", ""},
                           {"song0.genre.hr", "1"},
                           {"song0.number", "123"},
                           {"song0.number.hr", "0"},
                           {"song1.title", "Two"},
                           {"song1.number", "-1"},
                           {"song1.number.hr", "1"},
                           {"albums.result", "0"},
                           {"albums.count", "1"},
                           {"album0.title", "\u00c9t\u00e9"},
                           {"album0.ean.hr", "1"},
                           {"album0.track-number", "12"},
                           {"tracks.result", "0"},
                           {"tracks.count", "2"},
                           {"track1.title", "Second"},
                           {"track1.track-number", "2"},
                           {"track1.media-index", "1"},
                           {"verify.result", "0"},
                           {"verify.matched", "1"},
                           {"verify.position", "4321"},
                           {"upload.result", "0"},
                           {"stop-at-1.result", "11"},
                           {"stop-at-1.stages", "1"},
                           {"stop-at-2.result", "11"},
                           {"stop-at-2.stages", "1,2"},
                           {"stop-at-3.result", "11"},
                           {"stop-at-3.stages", "1,2,3"},
                           {"stop-at-5.result", "11"},
                           {"stop-at-5.stages", "1,2,3,5"},
                           {"stop-at-4.result", "10"},
                           {"stop-at-4.stages", "1,2,3,4"},
                           {"albums-stop-at-1.result", "11"},
                           {"albums-stop-at-1.stages", "1"},
                           {"albums-stop-at-3.result", "11"},
                           {"albums-stop-at-3.stages", "1,3"},
                           {"kept-song.title", "Caf\u00e9 Noir"},
                       });
  EXPECT_EQ(server_->Requests(9).size(), 9u);  // waits for the last ones to be read
  EXPECT_NE(Request(0).find(UrlEncodeText("<Q7CID>wine client &amp; &lt;7&gt;</Q7CID>")),
            std::string::npos);
  // The BSTR title reached the request in the ANSI code page (1252).
  EXPECT_NE(Request(4).find(UrlEncodeText(kComUploadTag)), std::string::npos);
  EXPECT_NE(Request(4).find(UrlEncodeText("<TRCK>3</TRCK>")), std::string::npos);
}

// The lines of a wine command's output, each trimmed and with runs of blanks
// made one blank; empty lines left out.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    std::istringstream words(line);
    std::string word, joined;
    while (words >> word) joined += (joined.empty() ? "" : " ") + word;
    if (!joined.empty()) lines.push_back(joined);
  }
  return lines;
}

class WineComRegistration : public ::testing::Test {
 protected:
  WineRun Run(const std::vector<std::string>& command) { return RunInPrefix(prefix_, command); }
  WineRun Regsvr(bool unregister) {
    std::vector<std::string> command{"wine", "regsvr32", "/s"};
    if (unregister) command.push_back("/u");
    command.push_back(WindowsPath(CrossBuildFile("SDKKlyra.dll")));
    return Run(command);
  }
  WineRun Query(const std::string& key) { return Run({"wine", "reg", "query", key}); }
  // The keys below HKEY_CLASSES_ROOT\CLSID that name the class.
  std::vector<std::string> ClassKeys() {
    std::vector<std::string> keys;
    for (const std::string& line : Lines(Query("HKCR\\CLSID").output)) {
      if (line.find(KLYRA_REGISTERED_CLSID_TEXT) != std::string::npos) keys.push_back(line);
    }
    return keys;
  }

  const std::string prefix_ = std::string(KLYRA_WINE_PREFIX_ROOT) + "/com";
  const std::string classKey_ = "HKEY_CLASSES_ROOT\\CLSID\\{" KLYRA_REGISTERED_CLSID_TEXT "}";
};

TEST_F(WineComRegistration, RegsvrWritesTwoKeysAndOneValueAndUnregisteringTwiceFails) {
  ASSERT_EQ(Regsvr(false).exitCode, 0);
  ASSERT_EQ(Regsvr(false).exitCode, 0);  // registering again rewrites the same
  EXPECT_EQ(ClassKeys(), std::vector<std::string>{classKey_});
  // The class key: no value, one subkey; the subkey: its default value only.
  EXPECT_EQ(Lines(Query(classKey_).output),
            std::vector<std::string>{classKey_ + "\\InprocServer32"});
  EXPECT_EQ(
      Lines(Query(classKey_ + "\\InprocServer32").output),
      (std::vector<std::string>{classKey_ + "\\InprocServer32", "(Default) REG_SZ SDKKlyra.dll"}));

  ASSERT_EQ(Regsvr(true).exitCode, 0);
  EXPECT_NE(Query(classKey_).exitCode, 0);
  EXPECT_TRUE(ClassKeys().empty());
  const std::vector<std::string> before = Lines(Query("HKCR\\CLSID").output);
  ASSERT_FALSE(before.empty());  // CLSID itself stays

  // Unregistering again: the failing status, reported as a failure, and the
  // registry as it was.
  EXPECT_NE(Regsvr(true).exitCode, 0);
  const HostOutput output = RunGroup(prefix_, "com-unregister");
  ExpectValues(output, {{"unregister.first", Printed(0x80070002)},
                        {"unregister.second", Printed(0x80070002)}});
  EXPECT_EQ(Lines(Query("HKCR\\CLSID").output), before);
}

}  // namespace
}  // namespace klyra::test
