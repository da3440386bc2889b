// The command-line conventions of the klyra binary as a table: each row a
// command line, its exit status and a fragment of stdout and of stderr. In
// the rows, {R} stands for the redirector's address, {F} for a 12-second
// WAV file and {T} for a folder holding it; every row gets a fresh pair of
// loopback servers with one match to give.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "klyra_fixture.h"
#include "sox.h"

namespace klyra::cli {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

class KlyraConventionsTest : public KlyraFixture {
 protected:
  // Runs klyra with exactly arguments, placeholders replaced.
  ChildResult Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {KLYRA_TOOL};
    for (const std::string& argument : arguments) command.push_back(Expand(argument));
    ChildOptions options;
    options.unset.push_back("KLYRA_CLIENT_ID");
    return klyra::test::RunChild(command, options);
  }
  std::string Expand(std::string text) const {
    if (redirector_) Replace(text, "{R}", "127.0.0.1:" + std::to_string(redirector_->Port()));
    Replace(text, "{F}", file_);
    Replace(text, "{T}", folder_);
    return text;
  }
  static void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
      text.replace(at, from.size(), to);
    }
  }
  void SetUp() override {
    folder_ = dir_.File("folder");
    ASSERT_EQ(std::system(("mkdir -p " + folder_).c_str()), 0);
    file_ = Wav("folder/song.wav", 12);
  }

  std::string file_, folder_;
};

TEST_F(KlyraConventionsTest, CommandLines) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* out;  // a part of stdout
    const char* err;  // a part of stderr
  } cases[] = {
      // Global options before the subcommand, as with git, or after it.
      {{"--redirector", "{R}", "--client-id", "c", "identify", "{F}"}, 0, "title: Yesterday", ""},
      {{"identify", "{F}", "--redirector", "{R}", "--client-id", "c"}, 0, "title: Yesterday", ""},
      {{"--client-id", "c", "identify", "--redirector", "{R}", "{F}", "--json"},
       0,
       "\"title\": \"Yesterday\"",
       ""},
      // -j and -q: --json and --quiet.
      {{"-q", "identify", "{F}", "-j", "--redirector", "{R}", "--client-id", "c"},
       0,
       "\"title\": \"Yesterday\"",
       ""},
      // Host names resolve (nobody listens on port 1).
      {{"identify", "--redirector", "localhost:1", "{F}", "--client-id", "c", "--server",
        "localhost:1", "--max-wait", "3"},
       8,
       "",
       "song.wav: network exception"},
      // Usage errors: exit 2, the usage line names the program.
      // Usage errors: exit 2, the message says what exists and where help is.
      {{}, 2, "", "klyra: no subcommand given\nsubcommands: fingerprint, identify, verify"},
      {{"idnetify", "{F}"}, 2, "", "unknown subcommand 'idnetify'"},
      {{"help"}, 0, "Usage: klyra [OPTIONS] SUBCOMMAND", ""},
      {{"help", "verify"}, 0, "Usage: klyra verify [OPTIONS] FILE", ""},
      {{"identify", "{F}", "--channel", "both"}, 2, "", "run 'klyra identify --help'"},
      // Times as scans print them, song ids as uploads print them; values
      // refused with the forms that are accepted.
      {{"identify", "{F}", "--offset", "0:02", "--length", "0:10", "--redirector", "{R}",
        "--client-id", "c"},
       0,
       "title: Yesterday",
       ""},
      {{"identify", "{F}", "--offset", "2:10", "--redirector", "{R}", "--client-id", "c"},
       1,
       "",
       "the excerpt from 130 s"},
      {{"identify", "{F}", "--offset", "11-1"}, 2, "", "--offset: '11-1' is not a time: give"},
      {{"identify", "{F}", "--offset", "1:60"}, 2, "", "'1:60' is not a time"},
      {{"identify", "{F}", "--length", "3"}, 2, "", "'3' is out of range: from 0:04 (4)"},
      {{"identify", "{F}", "--scan", "--window", "1:01"}, 2, "", "to 1:00 (60)"},
      {{"identify", "{F}", "--jobs", "x"}, 2, "", "--jobs: 'x' is not a whole number (1 to 64)"},
      {{"verify", "{F}", "--song", "11-1", "--redirector", "{R}", "--client-id", "c"},
       1,
       "",
       "no match with song id 11"},
      {{"verify", "{F}", "--song", "eleven"}, 2, "", "--song: 'eleven' is not a song id"},
      {{"upload", "{F}", "--track", "-3"}, 2, "", "--track: '-3' is out of range: 0 to"},
      {{"identify"}, 2, "", "FILE is required"},
      {{"identify", "{F}", "--bogus"}, 2, "", "--bogus"},
      {{"--redirector", "host:0", "ping"}, 2, "", "--redirector: 'host:0': port out of range"},
      {{"ping", "--server", "::1"}, 2, "", "needs brackets"},
      {{"ping", "--max-wait", "soon"}, 2, "", "'soon' is not a number of seconds"},
      {{"identify", "{F}", "--channel", "both"}, 2, "", "--channel"},
      {{"identify", "{F}", "--step", "3"}, 2, "", "--scan"},
      {{"ping", "--redirector", "a", "--redirector", "b", "--redirector", "c", "--client-id", "c"},
       2,
       "",
       "at most two --redirector"},
      {{"upload", "{F}", "--artist", "A", "--redirector", "{R}", "--client-id", "c"},
       2,
       "",
       "song.wav: no title: give --title or tag the file"},
      {{"upload", "{F}", "--title", "", "--artist", "A", "--redirector", "{R}", "--client-id", "c"},
       2,
       "",
       "song.wav: the title is empty"},
      // Errors name the file and the cause.
      {{"identify", "nothere.mp3", "--redirector", "{R}", "--client-id", "c"},
       1,
       "",
       "klyra: error 1 (failure): nothere.mp3: No such file or directory"},
      {{"identify", "{F}", "--offset", "5", "--redirector", "{R}", "--client-id", "c"},
       1,
       "",
       "song.wav: the excerpt from 5 s for 10 s ends after the file's 12 s"},
      // A folder is searched; its one file is reported under its name.
      {{"identify", "{T}", "{F}", "--redirector", "{R}", "--client-id", "c", "--jsonl"},
       0,
       "{\"command\":\"identify\",\"file\":\"",
       ""},
      {{"--version"}, 0, "klyra 2.4.3\n", ""},
      {{"identify", "--help"}, 0, "Usage: klyra identify [OPTIONS] FILE...", ""},
      {{"ping", "--help"}, 0, "--max-wait", ""},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& a : c.arguments) line += " " + a;
    SCOPED_TRACE(line);
    Serve({Script().Send(Matches(kSong)), Script().Send(Matches(kSong))}, 2);
    const ChildResult run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(Contains(run.out, c.out)) << run.out;
    EXPECT_TRUE(Contains(run.err, c.err)) << run.err;
  }
}

// A silent redirector and a silent server: --max-wait bounds the whole call
// (the redirector's wait included), not only the wait for the answer.
TEST_F(KlyraConventionsTest, MaxWaitBoundsTheRedirectorToo) {
  LoopbackServer redirector({Script().SkipRequest().StaySilent()});
  LoopbackServer server({Script().StaySilent()});
  const ChildResult run =
      Run({"identify", "{F}", "--redirector", "127.0.0.1:" + std::to_string(redirector.Port()),
           "--server", "127.0.0.1:" + std::to_string(server.Port()), "--client-id", "c",
           "--max-wait", "2"});
  EXPECT_EQ(run.status, 10) << run.err;
  EXPECT_GE(run.elapsed, 1900ms);
  EXPECT_LT(run.elapsed, 4000ms);
  EXPECT_EQ(redirector.Connections(), 1u);  // one redirector given: asked once
}

// --server alone: the server is asked, and no redirector.
TEST_F(KlyraConventionsTest, ServerAlone) {
  LoopbackServer server({Script().Send(Matches(kSong))});
  const ChildResult run = Run({"--server", "localhost:" + std::to_string(server.Port()),
                               "--client-id", "c", "identify", "{F}"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "title: Yesterday"));
  EXPECT_FALSE(Contains(run.err, "redirect")) << run.err;
}

// Several files on two jobs: one JSON line each, the exit status of the first
// failing file in the order given.
TEST_F(KlyraConventionsTest, BatchOfFiles) {
  const std::string second = Wav("second.wav", 12);
  Serve({Script().Send(Matches(kSong)), Script().Send(Matches(kOtherSong))}, 2);
  const ChildResult run = Run({"identify", "{F}", "missing.ogg", second, "--jobs", "2", "--jsonl",
                               "--redirector", "{R}", "--client-id", "c"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "missing.ogg: No such file or directory")) << run.err;
  std::vector<std::string> titles;
  size_t lines = 0;
  for (size_t start = 0; start < run.out.size();) {
    const size_t end = run.out.find('\n', start);
    const Json line = Json::parse(run.out.substr(start, end - start));
    ++lines;
    if (line["code"] == 0) titles.push_back(line["matches"][0]["title"]);
    start = end + 1;
  }
  EXPECT_EQ(lines, 3u);
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Help!", "Yesterday"}));

  // Text: a block under each file's name; standard input as "-".
  Serve({Script().Send(Matches(kSong)), Script().Send(Matches(kSong))}, 2);
  const ChildResult text =
      klyra::test::RunChild({"/bin/sh", "-c",
                             Expand(std::string(KLYRA_TOOL) +
                                    " identify {F} - --redirector {R} --client-id c < " + second)});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(Contains(text.out, file_ + ":\n  match 1 of 1\n    title: Yesterday\n")) << text.out;
  EXPECT_TRUE(Contains(text.out, "-:\n  match 1 of 1\n")) << text.out;
}

// An escape sequence in a title does not reach the terminal; --json keeps it.
TEST_F(KlyraConventionsTest, ServerTextsWithoutControlCharacters) {
  const std::string song =
      "<SONG><TIT2>Evil\x1b]0;owned\x07 Song\x9b</TIT2><SONGIDWCS>3-1</SONGIDWCS></SONG>";
  Serve({Script().Send(Matches(song)), Script().Send(Matches(song))}, 2);
  const ChildResult text = Run({"identify", "{F}", "--redirector", "{R}", "--client-id", "c"});
  ASSERT_EQ(text.status, 0) << text.err;
  // 0x9B alone is CSI on an 8-bit terminal: dropped too.
  EXPECT_TRUE(Contains(text.out, "  title: Evil]0;owned Song\n")) << text.out;
  const ChildResult json =
      Run({"identify", "{F}", "--redirector", "{R}", "--client-id", "c", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(Contains(json.out, "Evil\\u001b]0;owned\\u0007 Song")) << json.out;
}

// Tags not given come from the file.
TEST_F(KlyraConventionsTest, UploadTakesTheFilesTags) {
  const std::string flac = dir_.File("tagged.flac");
  ASSERT_TRUE(test::Sox({file_, "--comment", "TITLE=Night & Day", "--comment", "ARTIST=Someone",
                         "--comment", "TRACKNUMBER=4/12", flac}));
  Serve({Script().Send(Ok(Envelope("0")))});
  const ChildResult run =
      Run({"upload", flac, "--artist", "Other", "--redirector", "{R}", "--client-id", "c"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "  title: Night & Day\n  artist: Other\n  track number: 4\n"))
      << run.out;
  EXPECT_TRUE(Contains(Request(0), "TIT2%3ENight+%26amp%3B+Day")) << Request(0);
}

}  // namespace
}  // namespace klyra::cli
