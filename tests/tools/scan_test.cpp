// klyra identify --scan against a real klyra-server whose catalogue holds two
// generated songs: a recording made of the one and then the other is
// reported as two segments, in order, with their times.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "melody.h"
#include "server_process.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace klyra::cli {
namespace {

using Json = nlohmann::json;
using klyra::test::kMelodyRate;

constexpr double kSongSeconds = 40;

TEST(ScanTest, TwoSongsInARowAreTwoSegments) {
  klyra::test::TempDir dir;
  const std::vector<int16_t> first = klyra::test::Melody(11, kSongSeconds);
  const std::vector<int16_t> second = klyra::test::Melody(12, kSongSeconds);
  const klyra::test::WavFormat mono{1, 1, kMelodyRate, 16};
  klyra::test::WriteWav(dir.File("First - Song.wav"), mono, first);
  klyra::test::WriteWav(dir.File("Second - Song.wav"), mono, second);
  const std::string db = dir.File("catalogue.db");
  const klyra::test::ChildResult import =
      klyra::test::RunChild({KLYRA_SERVER_BINARY, "import", "--db", db, "--tags-from-file-name",
                             dir.File("First - Song.wav"), dir.File("Second - Song.wav")});
  ASSERT_EQ(import.status, 0) << import.err;
  std::vector<int16_t> set = first;
  set.insert(set.end(), second.begin(), second.end());
  const std::string recording = dir.File("set.wav");
  klyra::test::WriteWav(recording, mono, set);

  klyra::test::ServerProcess server({"serve", "--db", db, "--quiet"}, dir.File("server.log"));
  const klyra::test::ChildResult run =
      klyra::test::RunChild({KLYRA_TOOL, "--server", server.Address(), "--client-id", "scan",
                             "identify", recording, "--scan", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json report = Json::parse(run.out);
  EXPECT_EQ(report["windows"], 15);  // 10 s every 5 s over 80 s
  const Json& segments = report["segments"];
  ASSERT_GE(segments.size(), 2u) << run.out;
  EXPECT_EQ(segments.front()["song"]["title"], "Song");
  EXPECT_EQ(segments.front()["song"]["artist"], "First");
  EXPECT_EQ(segments.front()["start"], 0);
  EXPECT_GE(segments.front()["end"], 35);
  EXPECT_EQ(segments.back()["song"]["artist"], "Second");
  EXPECT_LE(segments.back()["start"], 45);
  EXPECT_EQ(segments.back()["end"], 80);
  // The window across the change may match either song, never a third.
  EXPECT_LE(segments.size(), 3u) << run.out;

  const klyra::test::ChildResult text =
      klyra::test::RunChild({KLYRA_TOOL, "--server", server.Address(), "--client-id", "scan",
                             "identify", recording, "--scan", "--window", "10", "--step", "10"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "0:00-0:40 Song - First (song id 1)\n0:40-1:20 Song - Second (song id 2)\n");

  // --offset and --length choose the part scanned; times stay the
  // recording's.
  const struct {
    std::vector<std::string> span;
    std::string out;
  } parts[] = {
      {{"--offset", "0:40"}, "0:40-1:20 Song - Second (song id 2)\n"},
      {{"--offset", "10", "--length", "20"}, "0:10-0:30 Song - First (song id 1)\n"},
  };
  for (const auto& part : parts) {
    SCOPED_TRACE(part.out);
    std::vector<std::string> command = {KLYRA_TOOL, "--server", server.Address(), "--client-id",
                                        "scan",     "identify", recording,        "--scan",
                                        "--window", "10",       "--step",         "10"};
    command.insert(command.end(), part.span.begin(), part.span.end());
    const klyra::test::ChildResult scanned = klyra::test::RunChild(command);
    ASSERT_EQ(scanned.status, 0) << scanned.err;
    EXPECT_EQ(scanned.out, part.out);
  }
}

}  // namespace
}  // namespace klyra::cli
