// The klyra binary end to end: each case starts the loopback test servers
// (a redirector naming the identification server, and that server with its
// scripted answers), runs klyra as a child process and checks its exit
// status, stdout, stderr and the requests it sent.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "klyra_fixture.h"
#include "sox.h"
#include "support/hostile_answers.h"

namespace klyra::cli {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// Tests call Serve first, which scripts the answers in the order the requests will come, then
// Klyra, which runs the tool. Request(n) gives the request the identification server got, counted
// from 0.
class KlyraCommandTest : public KlyraFixture {};

TEST_F(KlyraCommandTest, IdentifyPrintsEachMatch) {
  Serve({Script().Send(Matches(kSong + kOtherSong))});
  const ChildResult run = Klyra({"identify", Wav("song.wav", 12)});
  ASSERT_EQ(run.status, 0) << run.err;
  // The whole of stdout is compared, so a new line or a changed order fails here. Matches are
  // numbered from 1 in the order of the answer.
  EXPECT_EQ(run.out,
            "match 1 of 2\n  title: Yesterday\n  artist: The Beatles\n  genre: Pop\n"
            "  ISRC: GBAYE6500001\n  duration: 125000 ms\n  confidence: 87\n"
            "  position: 65000\n  song id: 42\n"
            "match 2 of 2\n  title: Help!\n  song id: 7\n");
  // The redirector was asked with the client id, and the server got it too.
  EXPECT_TRUE(Contains(redirector_->Requests(1).at(0), "cid=cid-7"));
  EXPECT_TRUE(Contains(Request(0), "POST /klyra HTTP/1.0"));
  EXPECT_TRUE(Contains(Request(0), "cid-7"));
}

TEST_F(KlyraCommandTest, JsonWithAlbumsAndTracks) {
  const std::string albums =
      Ok(Envelope("0",
                  "<RESULTLIST><ALBUM><ALBUMIDWCS>A1</ALBUMIDWCS><ALBUMTITLE>Help!</ALBUMTITLE>"
                  "<COUNTRY>GB</COUNTRY><MEDIAINDEX>1</MEDIAINDEX></ALBUM></RESULTLIST>"));
  const std::string tracks = Matches(
      "<SONG><TIT2>Help!</TIT2><TRCK>1</TRCK></SONG><SONG><TIT2>Yesterday</TIT2><TRCK>13</TRCK>"
      "</SONG>");
  // One run makes three requests, answered in this order: the match, the albums of the song, the
  // tracks of the album. The checks at the end show the chain: the second request carries song id
  // 42-1, the third album id A1 from the answer before it.
  Serve({Script().Send(Matches(kSong)), Script().Send(albums), Script().Send(tracks)});
  const ChildResult run = Klyra({"identify", Wav("song.wav", 12), "--tracks", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json report = Json::parse(run.out);
  EXPECT_EQ(report["command"], "identify");
  EXPECT_EQ(report["code"], 0);
  ASSERT_EQ(report["matches"].size(), 1u);
  const Json& song = report["matches"][0];
  EXPECT_EQ(song["title"], "Yesterday");
  EXPECT_EQ(song["songId"], 42);
  EXPECT_EQ(song["durationMs"], 125000);
  ASSERT_EQ(song["albums"].size(), 1u);
  const Json& album = song["albums"][0];
  EXPECT_EQ(album["title"], "Help!");
  EXPECT_EQ(album["country"], "GB");
  // The answer has no EAN, and the key is expected all the same with a null value: reading an
  // absent key through a const Json is undefined.
  EXPECT_TRUE(album["ean"].is_null());
  ASSERT_EQ(album["tracks"].size(), 2u);
  EXPECT_EQ(album["tracks"][1]["title"], "Yesterday");
  // The track number comes from TRCK and not from the place in the list: the second entry is track
  // 13.
  EXPECT_EQ(album["tracks"][1]["trackNumber"], 13);
  EXPECT_TRUE(Contains(Request(1), "SONGIDWCS%3E42-1"));
  EXPECT_TRUE(Contains(Request(2), "ALBUMIDWCS%3EA1"));
}

TEST_F(KlyraCommandTest, FailuresGiveTheResultCodeAndTheErrorText) {
  // The status is checked twice, as the exit status and as "code" in the report. CODE 3 from the
  // service becomes 7, while an answer that cannot be read as the expected document becomes 5. The
  // error text goes to stderr even with --json, and stdout still holds a complete report.
  const struct {
    const char* name;
    std::string answer;
    int status;
    const char* error;
  } cases[] = {
      {"service error", Ok(Envelope("3")), 7, "klyra: error 7 (the service reported an error)"},
      {"no document", Ok("not xml <"), 5, "XML Parser ERROR:"},
      {"missing CODE", Ok("<QELVOSDK><RESULT></RESULT></QELVOSDK>"), 5,
       "parse error in IdentifyAudioInternal:<XML_ELEMENT_NOT_FOUND>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Serve({Script().Send(c.answer)});
    const ChildResult run = Klyra({"identify", Wav("song.wav", 5), "--json"});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
    const Json report = Json::parse(run.out);
    EXPECT_EQ(report["code"], c.status);
    EXPECT_TRUE(report["error"].is_string());
  }
}

// 45000 nested elements overflowed the parser's stack and killed the tool.
TEST_F(KlyraCommandTest, DeepAnswerIsAParseErrorNotACrash) {
  const std::string deep = klyra::test::DeepAnswer();
  // The message names the size of the answer and the limit of 32 levels, so changing the limit or
  // the wording means changing this text.
  const std::string problem =
      ":answer of " + std::to_string(deep.size()) + " bytes nests elements deeper than 32 levels";
  for (const char* command : {"identify", "ping"}) {
    SCOPED_TRACE(command);
    Serve({Script().Send(Ok(deep))});
    std::vector<std::string> arguments = {command};
    // Ping takes no file, so the WAV is added for identify alone.
    if (arguments[0] == "identify") arguments.push_back(Wav("song.wav", 5));
    const ChildResult run = Klyra(arguments);
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_TRUE(Contains(run.err, problem)) << run.err;
  }
}

TEST_F(KlyraCommandTest, AudioTheRuleRefuses) {
  // No answer is scripted because none of the three runs may reach the identification server; the
  // connection count at the end confirms it.
  Serve({});
  // The length is cut to whole seconds in the message: 3.5 s is reported as 3 s, below the minimum
  // of 4 s.
  const ChildResult wav = Klyra({"identify", Wav("short.wav", 3.5)});
  EXPECT_EQ(wav.status, 1);
  // Worded as the Python binding words it: the length and the minimum.
  EXPECT_TRUE(Contains(wav.err, "song is too short (3 s; at least 4 s)")) << wav.err;
  const ChildResult missing = Klyra({"identify", dir_.File("missing.wav")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Contains(missing.err, "missing.wav: No such file or directory")) << missing.err;
  const std::string flac = dir_.File("short.flac");
  // A FLAC file is decoded by the tool itself, so this run shows that the decoded audio meets the
  // same length rule and wording as the WAV.
  ASSERT_TRUE(test::Sox({Wav("short2.wav", 3.5), flac}));
  const ChildResult decoded = Klyra({"identify", flac});
  EXPECT_EQ(decoded.status, 1);
  EXPECT_TRUE(Contains(decoded.err, "song is too short (3 s; at least 4 s)")) << decoded.err;
  EXPECT_EQ(service_->Connections(), 0u);
}

TEST_F(KlyraCommandTest, RefusesToRunWithoutClientId) {
  // The one scripted answer is meant for the ping at the end. The four refused runs must leave it
  // unused, which the connection counts of both servers check.
  Serve({Script().Send(Ok(Envelope("0")))});
  for (const char* command : {"identify", "verify", "ping", "upload"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> arguments = {command};
    // The arguments each command requires are supplied, so the missing client id is the only
    // reason left for exit status 2.
    if (std::string(command) != "ping") arguments.push_back(Wav("song.wav", 5));
    if (std::string(command) == "upload") {
      arguments.insert(arguments.end(), {"--title", "T", "--artist", "A"});
    }
    const ChildResult run = Klyra(arguments, false);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "no client id")) << run.err;
    EXPECT_TRUE(Contains(run.err, "KLYRA_CLIENT_ID")) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(redirector_->Connections(), 0u);
  EXPECT_EQ(service_->Connections(), 0u);

  // The environment variable serves as the client id.
  ChildOptions options;
  options.set.push_back("KLYRA_CLIENT_ID=from-env");
  // RunChild is called directly here so that the environment can be set. Where() adds the
  // arguments that lead the tool to the test servers.
  std::vector<std::string> command = {KLYRA_TOOL, "ping"};
  const auto where = Where();
  command.insert(command.end(), where.begin(), where.end());
  const ChildResult run = klyra::test::RunChild(command, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(Request(0), "from-env"));
}

TEST_F(KlyraCommandTest, MaxWaitEndsTheWaitForASilentOrTricklingServer) {
  // An empty second argument is a placeholder for the WAV path, filled in by the loop. For ping
  // that place holds --max-wait, so nothing is replaced.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      // The listener stops the identification at stage 4.
      {"identify", {"identify", "", "--max-wait", "1"}, "timeout"},
      // Ping asks no listener: the tool's watchdog ends it.
      {"ping", {"ping", "--max-wait", "1"}, "no answer to the ping within 1 s"},
      {"upload",
       {"upload", "", "--title", "T", "--artist", "A", "--max-wait", "1"},
       "no answer to the upload within 1 s"},
  };
  // One byte every 50 ms never trips a receive time-out; the answer would
  // take 10 s.
  const Script servers[] = {
      Script().StaySilent(),
      Script().Trickle(klyra::test::LengthAnswer("HTTP/1.0 200 OK", std::string(200, ' ')), 50)};
  for (const Script& server : servers) {
    // Each case is copied because the loop edits its arguments, and the table is used again for
    // the second server.
    for (auto c : cases) {
      SCOPED_TRACE(c.name);
      if (c.arguments[1].empty()) c.arguments[1] = Wav("song.wav", 5);
      Serve({server});
      c.arguments.push_back("--json");
      const ChildResult run = Klyra(c.arguments);
      EXPECT_EQ(run.status, 10) << run.err;
      // The run must last the full bound of 1 s, so giving up early fails too. The upper limit
      // leaves room for a slow machine but stays below the 10 s that the trickled answer would
      // need.
      EXPECT_GE(run.elapsed, 1000ms);
      EXPECT_LT(run.elapsed, 6000ms);
      EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
      // The report has to be complete JSON even when the watchdog ends the command.
      const Json report = Json::parse(run.out);
      EXPECT_EQ(report["code"], 10);
    }
  }
}

// With --channel left, a FLAC file decoded by the tool with the excerpt rule
// gives the request that the SDK sends for the WAV it reads itself.
TEST_F(KlyraCommandTest, FlacSendsTheSameRequestAsTheWav) {
  // The two lengths lie on either side of the 86 s test below: the 90 s file must be sent with an
  // offset of 65000, the 12 s file is only compared.
  for (double seconds : {12.0, 90.0}) {
    SCOPED_TRACE(seconds);
    const std::string wav = Wav("song.wav", seconds, 2);
    const std::string flac = dir_.File("song.flac");
    ASSERT_TRUE(test::Sox({wav, flac}));

    Serve({Script().Send(Matches(kSong)), Script().Send(Matches(kSong))}, 2);
    ASSERT_EQ(Klyra({"identify", wav, "--channel", "left"}).status, 0);
    const ChildResult run = Klyra({"identify", flac, "--channel", "left"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "title: Yesterday"));
    // The whole requests are compared, so any difference between the tool's decoding and the SDK's
    // own reading of the WAV shows. Request 0 is the WAV, request 1 the FLAC.
    EXPECT_EQ(Request(1), Request(0));
    if (seconds > 86) {
      EXPECT_TRUE(Contains(Request(0), "TOFFS%3E65000"));
    }
  }
}

TEST_F(KlyraCommandTest, VerifyAgainstTheChosenMatch) {
  // Verify first identifies the audio and then sends a second request against the chosen match,
  // hence two scripted answers. Both spellings of the song must lead to the full id 7-2 in that
  // second request.
  const std::string verified = Ok(Envelope("0", "<MATCHPOSITION>1500</MATCHPOSITION>"));
  // The song number as identify prints it, or the id as upload prints it.
  for (const char* songId : {"7", "7-2"}) {
    SCOPED_TRACE(songId);
    Serve({Script().Send(Matches(kSong + kOtherSong)), Script().Send(verified)}, 2);
    const ChildResult run = Klyra({"verify", Wav("song.wav", 12), "--song", songId, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json report = Json::parse(run.out);
    EXPECT_EQ(report["song"]["title"], "Help!");
    EXPECT_EQ(report["matched"], true);
    EXPECT_EQ(report["position"], 1500);
    EXPECT_TRUE(Contains(Request(1), "OTHERSONGIDWCS%3E7-2"));
  }

  // Only the identification is scripted: song id 9 is not among the matches, so the command ends
  // with status 1 before it verifies anything.
  Serve({Script().Send(Matches(kSong))});
  const ChildResult none = Klyra({"verify", Wav("song.wav", 12), "--song", "9"});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(Contains(none.err, "no match with song id 9")) << none.err;

  Serve({Script().Send(Matches(kSong)),
         Script().Send(Ok(Envelope("0", "<MATCHPOSITION>-1</MATCHPOSITION>")))},
        2);
  // Without --song the match in the answer, song id 42, is used. A position of -1 means not
  // matched, which is a valid result and not a failure, so the exit status stays 0.
  const ChildResult text = Klyra({"verify", Wav("song.wav", 12)});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(Contains(text.out, "verified against song id 42: not matched, position -1\n"));
}

TEST_F(KlyraCommandTest, UploadSendsTheTagsAndTheWholeLength) {
  Serve({Script().Send(Ok(Envelope("0")))});
  const std::string flac = dir_.File("song.flac");
  // 7.5 s of audio is counted in whole seconds: the output says 7 s and the request carries 7000
  // in TLEN.
  ASSERT_TRUE(test::Sox({Wav("song.wav", 7.5, 2), flac}));
  const ChildResult run = Klyra(
      {"upload", flac, "--title", "Fish & Chips", "--artist", "A", "--album", "B", "--track", "3"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "uploaded 7 s of audio at 8000 Hz\n  title: Fish & Chips\n  artist: A\n"
            "  album: B\n  track number: 3\n");
  const std::string request = Request(0);
  // The title is escaped twice, first for XML and then for the form body: & becomes &amp;, whose &
  // and ; become %26 and %3B, while blanks become +.
  EXPECT_TRUE(Contains(request, "TIT2%3EFish+%26amp%3B+Chips")) << request;
  EXPECT_TRUE(Contains(request, "TLEN%3E7000")) << request;
  EXPECT_TRUE(Contains(request, "TRCK%3E3")) << request;
  // No genre was given, so the element has to be absent, not sent empty.
  EXPECT_FALSE(Contains(request, "TCON")) << request;
}

// The service's TEXT reaches the user: a refusal's reason after the SDK's
// "server returned error code N", a note on an upload taken (a recording
// stored before, whose tags were kept).
TEST_F(KlyraCommandTest, UploadShowsTheServicesText) {
  // Builds an answer with the given CODE and TEXT; inside goes after RESULTCODE, where a result
  // list stands.
  const auto answer = [](const std::string& code, const std::string& text,
                         const std::string& inside = "") {
    return Ok("<QELVOSDK><RESULT><RESULTCODE><CODE>" + code + "</CODE><TEXT>" + text +
              "</TEXT></RESULTCODE>" + inside + "</RESULT></QELVOSDK>");
  };
  const std::string kept =
      "already stored as song 11-1: its stored tags were kept and the upload's were not applied";
  // A CODE other than 0 gives status 7, with the TEXT on stderr. With CODE 0 the TEXT is a note on
  // stdout, except that a plain "OK" counts as no note: the text output goes straight from the
  // song id to the title, and the JSON value is null.
  const struct {
    std::string answer;
    int status;
    std::string out;  // a part of stdout
    std::string err;  // a part of stderr
    bool json;
  } cases[] = {
      {answer("20", "client id 0123 (hash) may not upload"), 7, "",
       "song.wav: server returned error code 20: client id 0123 (hash) may not upload", false},
      {answer("21", "uploads too often: try again in a minute"), 7, "",
       "server returned error code 21: uploads too often", false},
      {answer("0", "OK", "<RESULTLIST><SONG><SONGIDWCS>11-1</SONGIDWCS></SONG></RESULTLIST>"), 0,
       "as song id 11-1\n  title: T\n", "", false},
      {answer("0", kept, "<RESULTLIST><SONG><SONGIDWCS>11-1</SONGIDWCS></SONG></RESULTLIST>"), 0,
       "as song id 11-1\n  service: " + kept + "\n", "", false},
      {answer("0", kept), 0, "\"serviceText\": \"" + kept + "\"", "", true},
      {answer("0", "OK"), 0, "\"serviceText\": null", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Serve({Script().Send(c.answer)});
    std::vector<std::string> arguments = {"upload", Wav("song.wav", 7), "--title",
                                          "T",      "--artist",         "A"};
    if (c.json) arguments.push_back("--json");
    const ChildResult run = Klyra(arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(Contains(run.out, c.out)) << run.out;
    EXPECT_TRUE(Contains(run.err, c.err)) << run.err;
  }
}

// A redirector that takes the connection and closes it: the SDK's own
// message and its network code, as identify gives them.
TEST_F(KlyraCommandTest, UploadWhoseRedirectorClosesIsANetworkFailure) {
  Serve({});
  // Serve has to come first, since this replaces the redirector it started. Each empty Script
  // takes one connection and closes it without an answer.
  redirector_ = std::make_unique<LoopbackServer>(std::vector<Script>(2, Script()));
  const ChildResult run =
      Klyra({"upload", Wav("song.wav", 7), "--title", "T", "--artist", "A", "--max-wait", "5"});
  EXPECT_EQ(run.status, 8) << run.err;
  EXPECT_TRUE(Contains(run.err, "klyra: error 8 (network failure): ")) << run.err;
  EXPECT_FALSE(Contains(run.err, "CreateUpload gave no upload job")) << run.err;
}

TEST_F(KlyraCommandTest, PingAnsweredAndUnreachable) {
  Serve({Script().Send(Ok(Envelope("0")))});
  const ChildResult ok = Klyra({"ping"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "the service answered\n");

  // Both redirectors and the default server refuse.
  const std::string refused = "127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort());
  // The fixture's redirector goes away before the failing runs, so it cannot lead the tool to the
  // server that still works.
  redirector_.reset();
  // With a redirector in play the failing address may be one it named, so the message says so. The
  // run with --server alone names just that address.
  const ChildResult down = Klyra({"ping", "--redirector", refused, "--server", refused});
  EXPECT_EQ(down.status, 8);
  EXPECT_TRUE(Contains(down.err, "network exception in Ping:connect() failed (" + refused +
                                     ", or the server a redirector named)"))
      << down.err;
  // --server alone: the address the SDK tried.
  const ChildResult alone = Klyra({"ping", "--server", refused});
  EXPECT_EQ(alone.status, 8);
  EXPECT_TRUE(Contains(alone.err, "network exception in Ping:connect() failed (" + refused + ")\n"))
      << alone.err;
  // The SDK's diagnostic lines stay off stdout.
  EXPECT_EQ(down.out, "");
  EXPECT_TRUE(Contains(down.err, "all redirectors failed, using default server"));
  // --quiet removes the SDK's diagnostic line from stderr but must not change the exit status.
  const ChildResult quiet =
      Klyra({"ping", "--redirector", refused, "--server", refused, "--quiet"});
  EXPECT_EQ(quiet.status, 8);
  EXPECT_FALSE(Contains(quiet.err, "all redirectors failed")) << quiet.err;
}

TEST_F(KlyraCommandTest, UsageErrorsAndHelp) {
  // The last row brings its own client id, because Klyra is called with false and adds none; the
  // third redirector is then what is wrong with it.
  const std::vector<std::vector<std::string>> usage = {
      {},
      {"identify"},
      {"identify", "x.wav", "--bogus"},
      {"ping", "--server", "host:0"},
      {"upload", "x.wav", "--artist", "A"},
      {"ping", "--client-id", "c", "--redirector", "a", "--redirector", "b", "--redirector", "c"},
  };
  for (const auto& arguments : usage) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.back());
    EXPECT_EQ(Klyra(arguments, false).status, 2);
  }
  for (const char* command : {"identify", "verify", "ping", "upload"}) {
    SCOPED_TRACE(command);
    // Help has to work before any client id is set up, with status 0 and the text on stdout. The
    // global options must be listed under each command.
    const ChildResult help = Klyra({command, "--help"}, false);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "--max-wait")) << help.out;
    EXPECT_TRUE(Contains(help.out, "--client-id")) << help.out;
  }
  EXPECT_TRUE(Contains(Klyra({"identify", "--help"}, false).out, "FLAC"));
}

}  // namespace
}  // namespace klyra::cli
