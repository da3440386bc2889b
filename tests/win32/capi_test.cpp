// The flat C interface of SDKKlyra.dll from a plain C host in wine: one
// session through the raw tables, then the same through the C functions
// (looked up by name, stereo buffers), must send the same requests byte for
// byte and read the same values; then cancellation through a C callback, the
// refusal of three channels and the log sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/operation_fixture.h"
#include "wine_session.h"

namespace klyra::test {
namespace {

const std::string kSongs =
    Envelope("0",
             "<RESULTLIST><SONG><TIT2>Caf\xe9 Noir</TIT2><TPE1>The Tideline</TPE1><TCON>Electronic"
             "</TCON><ISRC>XXA000000001</ISRC><SONGIDWCS>42-7</SONGIDWCS><TLEN>373000</TLEN>"
             "<CONFIDENCE>87</CONFIDENCE><POSITION>65000</POSITION></SONG>"
             "<SONG><TIT2>Second</TIT2></SONG></RESULTLIST>");
const std::string kAlbum = Envelope(
    "0",
    "<RESULTLIST><ALBUM><ALBUMIDWCS>A-9</ALBUMIDWCS><ALBUMTITLE>Tides</ALBUMTITLE><EAN>"
    "4006381333931</EAN><COUNTRY>NL</COUNTRY><MEDIAINDEX>2</MEDIAINDEX><TRACKNR>11</TRACKNR>"
    "</ALBUM></RESULTLIST>");
const std::string kTracks =
    Envelope("0",
             "<RESULTLIST><SONG><TIT2>Opening</TIT2><TRCK>1</TRCK><MEDIAINDEX>2</MEDIAINDEX></SONG>"
             "<SONG><TIT2>Caf\xe9 Noir</TIT2><TRCK>11</TRCK><MEDIAINDEX>2</MEDIAINDEX></SONG>"
             "</RESULTLIST>");

// The connections of one half: identify, verify, albums, tracks, ping, upload.
std::vector<Script> OneHalf() {
  return {Script().Send(Ok(kSongs)),
          Script().Send(Ok(Envelope("0", "<MATCHPOSITION>4321</MATCHPOSITION>"))),
          Script().Send(Ok(kAlbum)),
          Script().Send(Ok(kTracks)),
          Script().Send(Ok(Envelope("0"))),
          Script().Send(Ok(Envelope("2")))};
}

class WineCApi : public WineSessionTest {};

TEST_F(WineCApi, SameRequestsAndValuesAsTheTables) {
  std::vector<Script> scripts = OneHalf();
  for (Script& script : OneHalf()) scripts.push_back(std::move(script));
  StartServer(std::move(scripts));
  const HostOutput output = RunSession("capi");

  const std::vector<std::string> requests = server_->Requests(12);
  ASSERT_EQ(requests.size(), 12u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(requests[i + 6], requests[i]) << "connection " << i;

  std::map<std::string, std::string> tables;
  std::map<std::string, std::string> capi;
  for (const auto& [key, value] : output.values) {
    if (key.rfind("tables.", 0) == 0) tables[key.substr(7)] = value;
    if (key.rfind("capi.", 0) == 0) capi[key.substr(5)] = value;
  }
  capi.erase("settings");
  EXPECT_EQ(capi, tables);

  ExpectValues(output, Prefixed("capi", {{"identify", "0"},
                                         {"results.count", "2"},
                                         {"results.0.title", "Caf\xe9 Noir"},
                                         {"results.0.song_number", "42"},
                                         {"verify", "0"},
                                         {"verify.matched", "1"},
                                         {"verify.position", "4321"},
                                         {"album.title", "Tides"},
                                         {"track.1.track_number", "11"},
                                         {"ping", "0"},
                                         {"upload", "7"},
                                         {"upload.error", "server returned error code 2"}}));
  ExpectValues(output, {{"cancel.result", "11"},
                        {"cancel.stages", "1,2"},
                        {"channels.result", "9"},
                        {"channels.error",
                         "usage error in klyra_client_identify_samples:channels must be 1 or 2"},
                        {"log.first", "could not connect to redirector; redirect failed"}});
  // Every diagnostic line went to the sink, as a warning, none to stdout.
  EXPECT_EQ(ValueOf(output, "log.warnings"), ValueOf(output, "log.lines"));
  EXPECT_GE(std::stoi(ValueOf(output, "log.lines")), 8);
  EXPECT_EQ(std::count_if(
                output.otherLines.begin(), output.otherLines.end(),
                [](const std::string& line) { return line.find("redirect") != std::string::npos; }),
            0);
}

}  // namespace
}  // namespace klyra::test
