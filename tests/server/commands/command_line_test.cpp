// klyra-server's command line: addresses through the shared parser (host
// names and bracketed IPv6 accepted, the text quoted in refusals), usage
// errors with exit status 2, --version, and the read-only commands in a
// folder their user may not write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "server/catalogue/catalogue_store.h"
#include "support/child_process.h"
#include "support/piped_child.h"
#include "support/temp_dir.h"
#include "support/test_signal.h"
#include "support/wav_writer.h"

namespace klyra::test {
namespace {

using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ServerCommandLine, UsageErrorsAndVersion) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--version"}, 0, "klyra-server 2.4.3\n", ""},
      {{}, 2, "", "klyra-server: A subcommand is required\nrun 'klyra-server --help'"},
      {{"serve", "--bogus"}, 2, "", "--bogus\nrun 'klyra-server serve --help' for the options"},
      {{"serve", "--listen", "host:99999"}, 2, "", "'host:99999': port out of range (0 to 65535)"},
      {{"serve", "--listen", "::1:80"}, 2, "", "needs brackets"},
      {{"serve", "--advertise", "a:0"}, 2, "", "'a:0': port out of range (1 to 65535)"},
      {{"serve", "--redirect-to", "b c:1"}, 2, "", "invalid character in the host name"},
      {{"redirect"}, 2, "", "--node is required"},
      {{"redirect", "--node", "[::1"}, 2, "", "no ']'"},
      // nan passed every range check and turned the query bound off.
      {{"serve", "--max-query-seconds", "nan"}, 2, "", "Value nan not a finite number"},
      {{"serve", "--max-query-seconds", "inf"}, 2, "", "Value inf not a finite number"},
      {{"serve", "--max-upload-seconds", "-nan"}, 2, "", "not a finite number"},
      {{"serve", "--max-query-seconds", "0.5"}, 2, "", "not a finite number in range [1 - 3600]"},
      // 100,000 threads started 32,187 and hung.
      {{"serve", "--threads", "100000"}, 2, "", "--threads: Value 100000 not in range"},
      {{"redirect", "--node", "a:1", "--threads", "0"}, 2, "", "--threads"},
      {{"import", "--threads", "100000", "x.wav"}, 2, "", "--threads"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> command = {KLYRA_SERVER_PROGRAM};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.back());
    const ChildResult run = RunChild(command);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(Contains(run.out, c.out)) << run.out;
    EXPECT_TRUE(Contains(run.err, c.err)) << run.err;
  }
}

// A host name is resolved to its IPv4 address (the SDK's clients connect
// over IPv4); a bracketed IPv6 address is listened on as it is.
TEST(ServerCommandLine, ListensOnHostNamesAndIpv6) {
  TempDir dir;
  const struct {
    const char* listen;
    const char* shown;
  } cases[] = {
      {"localhost:0", "listening on 127.0.0.1:"},
      {"[::1]:0", "listening on [::1]:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listen);
    ChildOptions options;
    options.limit = 1500ms;  // the server runs until it is stopped
    const ChildResult run = RunChild(
        {KLYRA_SERVER_PROGRAM, "serve", "--db", dir.File("c.db"), "--create", "--listen", c.listen},
        options);
    EXPECT_TRUE(run.timedOut) << run.err;
    EXPECT_TRUE(Contains(run.out, c.shown)) << run.out << run.err;
  }
}

// Escape sequences stored in a catalogue (clear screen, window title, C1
// controls, a line separator) never reach the terminal raw from list.
TEST(ServerCommandLine, ListPrintsNoControlCharacters) {
  TempDir dir;
  const std::string db = dir.File("c.db");
  server::NewRecording recording;
  recording.song.title =
      "\x1b[2J\x1b]0;owned\x07 \x9b"
      "31m \xe2\x80\xa8 caf\xc3\xa9";
  recording.song.artist =
      "\xc2\x9b"
      "8m hidden";
  recording.source = "test";
  recording.phases.push_back(std::vector<uint8_t>(100 * server::kFingerprintBands, 3));
  server::OpenSqliteStore(db)->AddRecording(recording);
  for (const char* json : {"", "--json"}) {
    SCOPED_TRACE(json);
    std::vector<std::string> command = {KLYRA_SERVER_PROGRAM, "list", "--db", db};
    if (*json != 0) command.push_back(json);
    const ChildResult run = RunChild(command);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* raw : {"\x1b", "\x07", "\x9b", "\xe2\x80\xa8"}) {
      EXPECT_EQ(run.out.find(raw), std::string::npos) << run.out;
    }
    EXPECT_NE(run.out.find("caf\xc3\xa9"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("8m hidden"), std::string::npos) << run.out;
  }
}

// list cuts a long title with an ellipsis, "..." where the locale is not
// UTF-8, and never inside a UTF-8 sequence; the columns after it stay put.
TEST(ServerCommandLine, ListCutsLongNamesWithAnEllipsis) {
  TempDir dir;
  const std::string db = dir.File("c.db");
  server::NewRecording recording;
  // 31 ASCII characters, then "é" across the column's end.
  recording.song.title = std::string(31, 't') + "\xc3\xa9\xc3\xa9 and more";
  recording.song.artist = "Artist";
  recording.source = "test";
  recording.phases.push_back(std::vector<uint8_t>(100 * server::kFingerprintBands, 3));
  server::OpenSqliteStore(db)->AddRecording(recording);
  const struct {
    const char* lang;
    std::string title;
  } cases[] = {{"C.UTF-8", std::string(31, 't') + "\xe2\x80\xa6"},
               {"C", std::string(29, 't') + "..."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    ChildOptions options;
    options.set = {std::string("LANG=") + c.lang};
    options.unset = {"LC_ALL", "LC_CTYPE"};
    const ChildResult run = RunChild({KLYRA_SERVER_PROGRAM, "list", "--db", db}, options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "\n1        " + c.title + " Artist      ")) << run.out;
  }
}

// import draws its progress bar only on a terminal: into a pipe go the
// failed files' lines alone, and with --quiet no summary either.
TEST(ServerCommandLine, ImportDrawsNoBarIntoAPipeAndQuietKeepsOnlyFailures) {
  const struct {
    bool quiet;
    const char* out;
  } cases[] = {{false, "imported 1 tracks"}, {true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quiet ? "--quiet" : "(default)");
    TempDir dir;
    WriteWav(dir.File("song.wav"), {1, 1, 8000, 16}, TestSamples(8000, 8000 * 6));
    WriteBytes(dir.File("bad.wav"), {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    std::vector<std::string> command = {
        KLYRA_SERVER_PROGRAM, "import",           "--db", dir.File("c.db"),
        dir.File("song.wav"), dir.File("bad.wav")};
    if (c.quiet) command.push_back("--quiet");
    const ChildResult run = RunChild(command);
    EXPECT_EQ(run.status, 1) << run.err;  // one file failed
    EXPECT_EQ(*c.out == '\0', run.out.empty()) << run.out;
    EXPECT_TRUE(Contains(run.out, c.out)) << run.out;
    EXPECT_EQ(run.err.rfind(dir.File("bad.wav") + ": ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find_first_of("\r["), std::string::npos) << run.err;
  }
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// list, stats, clients list and export read a catalogue in a folder their
// user may not write (root runs them as nobody), make no -wal or -shm file
// and take no lock; export - writes the dump to stdout, which
// import-catalogue - reads back.
TEST(ServerCommandLine, ReadOnlyCommandsNeedNoWriteAccess) {
  std::vector<std::string> asUser;
  if (geteuid() == 0) {
    if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to drop root";
    asUser = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string folder = dir.File("read-only");
  fs::create_directory(folder);
  const std::string db = folder + "/c.db";
  {
    const auto store = server::OpenSqliteStore(db);
    server::NewRecording recording;
    recording.song.title = "Kept";
    recording.source = "test";
    recording.phases.push_back(std::vector<uint8_t>(100 * server::kFingerprintBands, 3));
    store->AddRecording(recording);
    store->SetClient({"0123abcd", true});
  }
  ASSERT_EQ(FolderEntries(folder), std::vector<std::string>{"c.db"});
  const fs::perms readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms searchable =
      readable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  fs::permissions(dir.Path(), searchable | fs::perms::owner_write);
  fs::permissions(db, readable);
  fs::permissions(folder, searchable);
  const struct {
    std::vector<std::string> arguments;
    const char* out;
  } cases[] = {
      {{"list"}, "Kept"},
      // JSON fields named as klyra names them.
      {{"list", "--json"}, "\"songId\": 1,\n    \"title\": \"Kept\""},
      {{"list", "--json"}, "\"durationMs\": "},
      {{"stats"}, "recordings:   1"},
      {{"stats", "--json"}, "\"recordings\": 1"},
      {{"stats", "--json"}, "\"audioHours\": "},
      {{"stats", "--json"}, "\"fingerprintBytes\": "},
      {{"clients", "list"}, "0123abcd"},
      {{"clients", "list", "--json"}, "\"client\": \"0123abcd\",\n    \"upload\": true"},
      {{"export", "-"}, "\"title\":\"Kept\""},
  };
  std::string dump;
  for (const auto& c : cases) {
    std::vector<std::string> command = asUser;
    command.push_back(KLYRA_SERVER_PROGRAM);
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    command.insert(command.end(), {"--db", db});
    SCOPED_TRACE(c.arguments.back());
    const ChildResult run = RunChild(command);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, c.out)) << run.out;
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"c.db"});
    if (c.arguments.front() == "export") {
      EXPECT_TRUE(Contains(run.err, "exported 1 songs and 1 recordings to standard output"))
          << run.err;
      dump = run.out;
    }
  }
  fs::permissions(folder, searchable | fs::perms::owner_write);

  const std::string copy = dir.File("copy.db");
  PipedChild import({KLYRA_SERVER_PROGRAM, "import-catalogue", "--db", copy, "-"});
  ASSERT_TRUE(import.Write(std::vector<uint8_t>(dump.begin(), dump.end())));
  EXPECT_EQ(import.Wait(std::chrono::seconds(20)), 0) << import.Err();
  EXPECT_TRUE(Contains(import.Out(), "imported 1 songs and 1 recordings from standard input"))
      << import.Out();
  EXPECT_EQ(
      server::OpenSqliteStore(copy, server::OpenMode::kReadOnly)->ListSongs().at(0).song.title,
      "Kept");
}

}  // namespace
}  // namespace klyra::test
