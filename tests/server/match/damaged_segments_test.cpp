// Segment files damaged on disk: a FIFO in a segment's place is refused
// without blocking the start, a segment cut short while the server uses
// it (copied or mapped) serves on without a signal, and an unwritable index
// folder is retried seldom while the memory it leaves in use stays bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/match/index_key.h"
#include "server/match/matcher.h"
#include "server/match/segment_file.h"
#include "support/temp_dir.h"
#include "walk_rows.h"

namespace klyra::test {
namespace {

// A segment of three walks written to path; fd stays open for reading.
int WriteSegment(const std::string& path, std::vector<std::vector<uint8_t>>& rows) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  server::SegmentWriter writer(fd, server::SegmentLayout{});
  for (uint32_t i = 0; i < 3; ++i) {
    rows.push_back(WalkRows(i, 3000));
    writer.Add(server::SegmentRecording{i + 1, i + 1, 0, 1, 0}, server::FrameView(rows.back()));
  }
  writer.Finish();
  return fd;
}

// Reads every stored band and looks up every key; any fault ends the test.
size_t ReadEverything(const server::MappedSegment& segment,
                      const std::vector<std::vector<uint8_t>>& rows) {
  size_t found = 0;
  for (size_t i = 0; i < segment.RecordingCount(); ++i) {
    const server::FrameView stored = segment.Rows(i);
    for (size_t t = 0; t < stored.Frames(); ++t) found += stored.Band(t, server::kStoredFirstBand);
    const server::IndexKeys keys(server::FrameView(rows[i]), server::SegmentLayout{}.keys.steps);
    for (size_t t = 0; t < keys.Count(); ++t) {
      const server::PostingRange postings = segment.Find(keys.Key(t));
      found += static_cast<size_t>(postings.last - postings.first);
    }
  }
  return found;
}

TEST(DamagedSegments, ACutToTheFileUnderneathNeverFaults) {
  for (const bool copied : {true, false}) {
    SCOPED_TRACE(copied ? "copied at open" : "mapped");
    TempDir dir;
    const std::string path = dir.File("cut.kseg");
    std::vector<std::vector<uint8_t>> rows;
    const int fd = WriteSegment(path, rows);
    const std::shared_ptr<server::MappedSegment> segment = server::MappedSegment::Open(
        fd, path, server::SegmentLayout{}.keys.steps, copied ? size_t{1} << 30 : 0);
    close(fd);
    const size_t whole = ReadEverything(*segment, rows);
    ASSERT_GT(whole, 0u);
    ASSERT_EQ(truncate(path.c_str(), 200), 0);
    const size_t after = ReadEverything(*segment, rows);
    if (copied) {
      EXPECT_EQ(after, whole) << "the copy is the segment as opened";
      EXPECT_FALSE(segment->Truncated());
    } else {
      EXPECT_TRUE(segment->Truncated());
      EXPECT_EQ(after, 0u) << "the cut segment reads as empty";
    }
  }
}

TEST(DamagedSegments, AFifoInASegmentsPlaceIsRefusedWithoutWaiting) {
  TempDir dir;
  const std::string index = dir.File("index");
  {
    server::Matcher matcher(server::MatcherSettings{}, index);
    for (int64_t id = 1; id <= 2; ++id) matcher.Add(WalkRecording(id));
    matcher.SetThrough(2);
    matcher.Flush();
  }
  std::string segment;
  for (const auto& entry : std::filesystem::directory_iterator(index)) {
    if (entry.path().extension() == ".kseg") segment = entry.path().string();
  }
  ASSERT_FALSE(segment.empty());
  std::filesystem::remove(segment);
  ASSERT_EQ(mkfifo(segment.c_str(), 0644), 0);
  std::vector<std::string> lines;
  const auto started = std::chrono::steady_clock::now();
  server::Matcher reopened(server::MatcherSettings{}, index,
                           [&](const std::string& line) { lines.push_back(line); });
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(reopened.OpenedThrough(), 0) << "its recordings are indexed again";
  bool named = false;
  for (const std::string& line : lines)
    named |= line.find("not a regular file") != std::string::npos;
  EXPECT_TRUE(named);
}

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// A matcher over an index folder removed under it, so that every segment
// write fails; its log lines are kept (the upkeep writes them from its own
// thread, hence the lock). A fresh segment is full within three recordings.
class UnwritableIndexFolder : public ::testing::Test {
 protected:
  UnwritableIndexFolder() { std::filesystem::remove_all(index); }

  static server::MatcherSettings Settings() {
    server::MatcherSettings settings;
    settings.freshRows = 2500;
    return settings;
  }

  TempDir dir;
  const std::string index = dir.File("index");
  std::mutex linesMutex;
  std::vector<std::string> lines;
  server::Matcher matcher{Settings(), index, [this](const std::string& line) {
                            std::lock_guard<std::mutex> lock(linesMutex);
                            lines.push_back(line);
                          }};
};

// An index folder that cannot be written (gone here; full in the field):
// the upkeep says so once, waits between its tries instead of spinning, and
// every recording stays searchable from memory.
TEST_F(UnwritableIndexFolder, IsRetriedSeldomAndSaidOnce) {
  for (int64_t id = 1; id <= 8; ++id) {
    matcher.Add(WalkRecording(id));
    matcher.SetThrough(id);
  }
  const double cpuBefore = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  EXPECT_LT(cpu, 0.1) << "the upkeep spins";
  for (int64_t id = 1; id <= 8; ++id) EXPECT_EQ(FoundSong(matcher, id), id);
  std::lock_guard<std::mutex> lock(linesMutex);
  ASSERT_EQ(lines.size(), 1u) << lines.back();
  EXPECT_NE(lines[0].find("index upkeep failed"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("stay in memory"), std::string::npos) << lines[0];
}

// While the folder cannot be written, new recordings fill one fresh segment
// behind the one waiting to be written, then the index takes no more
// uploads; once the folder is back and the waiting one written, it takes
// them again.
TEST_F(UnwritableIndexFolder, BoundsTheRecordingsHeldInMemory) {
  int64_t added = 0;
  const auto add = [&] {
    ++added;
    matcher.Add(WalkRecording(added));
    matcher.SetThrough(added);
  };
  for (int i = 0; i < 3; ++i) add();
  const auto failed = [&] {
    std::lock_guard<std::mutex> lock(linesMutex);
    return !lines.empty();
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!failed() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(failed()) << "the write did not fail";
  while (matcher.TakesMore() && added < 100) add();
  // One full segment waiting, one more full behind it: no more.
  EXPECT_LE(added, 6);
  EXPECT_FALSE(matcher.TakesMore());
  for (int64_t id = 1; id <= added; ++id) EXPECT_EQ(FoundSong(matcher, id), id);
  std::filesystem::create_directories(index);
  while (!matcher.TakesMore() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(matcher.TakesMore()) << "written once the folder is back";
}

}  // namespace
}  // namespace klyra::test
