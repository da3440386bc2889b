// klyra identify --scan against a real klyra-server whose catalogue holds two
// generated songs: a recording made of the one and then the other is
// reported as two segments, in order, with their times; from a pipe that
// stays open each segment is printed as soon as it ends, and Ctrl-C ends the
// scan with what was found.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "melody.h"
#include "recording_scan.h"
#include "served_catalogue.h"
#include "server_process.h"
#include "support/child_process.h"
#include "support/piped_child.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace klyra::cli {
namespace {

using Json = nlohmann::json;
using klyra::test::kMelodyRate;

class ScanTest : public ServedCatalogue {
 protected:
  std::vector<std::string> Scan(std::vector<std::string> more) const {
    std::vector<std::string> command = {
        KLYRA_TOOL, "--server", server_->Address(), "--client-id", "scan",   "identify",
        "-",        "--scan",   "--window",         "10",          "--step", "10"};
    command.insert(command.end(), more.begin(), more.end());
    return command;
  }
};

TEST_F(ScanTest, TwoSongsInARowAreTwoSegments) {
  klyra::test::TempDir& dir = dir_;
  const klyra::test::WavFormat& mono = kMono;
  const std::vector<int16_t>& first = first_;
  const std::vector<int16_t>& second = second_;
  std::vector<int16_t> set = first;
  set.insert(set.end(), second.begin(), second.end());
  const std::string recording = dir.File("set.wav");
  klyra::test::WriteWav(recording, mono, set);
  klyra::test::ServerProcess& server = *server_;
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

// A live stream of unknown length on standard input: the first song's
// segment is printed while the pipe is still open, as soon as a window of
// the second song ends it; Ctrl-C then ends the scan, which prints the open
// segment and exits 0.
TEST_F(ScanTest, StreamPrintsEachSegmentAsItEndsAndCtrlCKeepsTheRest) {
  klyra::test::PipedChild scan(Scan({}));
  ASSERT_TRUE(scan.Write(Header(0xFFFFFFFF)));
  ASSERT_TRUE(scan.Write(Part(first_, 0, kSongSeconds)));
  ASSERT_TRUE(scan.Write(Part(second_, 0, 10)));
  EXPECT_TRUE(scan.WaitForOutput("\n", std::chrono::seconds(15))) << scan.Out();
  EXPECT_EQ(scan.Out(), "0:00-0:40 Song - First (song id 1)\n");
  ASSERT_TRUE(scan.Write(Part(second_, 10, 20)));
  scan.Signal(SIGINT);
  EXPECT_EQ(scan.Wait(std::chrono::seconds(15)), 0) << scan.Err();
  // The open segment ends with the last window read before Ctrl-C: the
  // one that ended the first segment, or also the next.
  const std::string first = "0:00-0:40 Song - First (song id 1)\n";
  EXPECT_TRUE(scan.Out() == first + "0:40-0:50 Song - Second (song id 2)\n" ||
              scan.Out() == first + "0:40-1:00 Song - Second (song id 2)\n")
      << scan.Out();
  EXPECT_EQ(scan.Err(), "");
}

// Ctrl-C in the middle of a stream that announced 80 s: the JSON document
// stays whole, says it was interrupted and holds what was found; --jsonl
// prints each segment's line as it ends (the first before Ctrl-C), then the
// input's line.
TEST_F(ScanTest, CtrlCLeavesValidJson) {
  for (const bool lines : {false, true}) {
    SCOPED_TRACE(lines ? "--jsonl" : "--json");
    klyra::test::PipedChild scan(Scan({lines ? "--jsonl" : "--json"}));
    ASSERT_TRUE(scan.Write(Header(uint32_t{80} * kMelodyRate * 2)));
    ASSERT_TRUE(scan.Write(Part(first_, 0, kSongSeconds)));
    ASSERT_TRUE(scan.Write(Part(second_, 0, 20)));
    if (lines) {
      ASSERT_TRUE(scan.WaitForOutput("\n", std::chrono::seconds(15))) << scan.Err();
    }
    scan.Signal(SIGINT);
    ASSERT_EQ(scan.Wait(std::chrono::seconds(15)), 0) << scan.Err();
    std::vector<Json> texts;
    if (!lines) {
      texts.push_back(Json::parse(scan.Out()));
    } else {
      size_t start = 0;
      for (size_t end; (end = scan.Out().find('\n', start)) != std::string::npos; start = end + 1) {
        texts.push_back(Json::parse(scan.Out().substr(start, end - start)));
      }
    }
    const Json& report = texts.back();
    EXPECT_EQ(report["interrupted"], true);
    EXPECT_EQ(report["code"], 0);
    const Json& segments = report["segments"];
    ASSERT_GE(segments.size(), 1u) << report.dump();
    EXPECT_EQ(segments[0]["song"]["artist"], "First");
    EXPECT_EQ(segments[0]["start"], 0);
    if (!lines) continue;
    ASSERT_EQ(texts.size(), segments.size() + 1) << scan.Out();
    for (size_t i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(texts[i]["file"], "-");
      EXPECT_EQ(texts[i]["segment"], segments[i]);
    }
  }
}

TEST(WindowProgressTextTest, CountsWithTheTotalWhenKnown) {
  const struct {
    size_t done;
    std::optional<size_t> total;
    const char* text;
  } cases[] = {
      {12, 77, "window 12 of 77"}, {12, std::nullopt, "window 12"}, {0, 0, "window 0 of 0"}};
  for (const auto& c : cases) EXPECT_EQ(WindowProgressText(c.done, c.total), c.text);
}

}  // namespace
}  // namespace klyra::cli
