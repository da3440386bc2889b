// A segment file with one byte flipped, in each of its parts: damage in the
// header, the block sums or the recordings table stops the open; damage in
// the rows, the slot directory or the postings is found the first time a
// lookup reads that block, and nothing of that block is served; a segment
// opened cold serves the same, and its warm-up finds the damage unasked.
#include "server/match/segment_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>

#include "server/match/index_key.h"
#include "support/temp_dir.h"
#include "walk_rows.h"

namespace klyra::test {
namespace {

constexpr int kRecordings = 8;
constexpr size_t kFrames = 2000;  // 14 KB of rows each: the rows span several blocks

class SegmentFileTest : public ::testing::Test {
 protected:
  SegmentFileTest() : path_(dir_.File("one.kseg")) {
    for (int i = 0; i < kRecordings; ++i) walks_.push_back(WalkRows(i + 1, kFrames));
    Write();
  }

  void Write() {
    const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    server::SegmentWriter writer(fd, layout_);
    for (int i = 0; i < kRecordings; ++i)
      writer.Add(server::SegmentRecording{i + 1, i + 1, 0, 1, 0}, server::FrameView(walks_[i]));
    writer.Finish();
    close(fd);
  }

  // Where the parts start, from the header fields at their offsets in
  // segment_file.h's drawing.
  struct Parts {
    uint64_t recordings, directory, postings, sums;
  };
  Parts PartsOfFile() const {
    uint64_t fields[4] = {};
    ReadAt(fields, sizeof fields, 56);
    return Parts{fields[0], fields[1], fields[2], fields[3]};
  }

  void FlipByte(uint64_t offset) {
    uint8_t byte = 0;
    ReadAt(&byte, 1, offset);
    byte ^= 0x10;
    const int fd = open(path_.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, &byte, 1, static_cast<off_t>(offset)), 1);
    close(fd);
  }

  // copyUpToBytes 0: mapped, as a large segment is.
  std::shared_ptr<server::MappedSegment> Open(
      size_t copyUpToBytes = server::MappedSegment::kCopiedSegmentBytes) const {
    const int fd = open(path_.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    std::shared_ptr<server::MappedSegment> segment;
    try {
      segment = server::MappedSegment::Open(fd, path_, layout_.keys.steps, copyUpToBytes);
    } catch (...) {
      close(fd);
      throw;
    }
    close(fd);
    return segment;
  }

  // Every recording's rows and every key's postings, as a reader meets them.
  struct Read {
    std::vector<server::FrameView> rows;
    std::vector<server::PostingRange> postings;
  };
  Read ReadAll(const server::MappedSegment& segment) const {
    Read read;
    for (int i = 0; i < kRecordings; ++i) {
      read.rows.push_back(segment.Rows(static_cast<size_t>(i)));
      const server::IndexKeys keyed(server::FrameView(walks_[i]), layout_.keys.steps);
      for (size_t t = 0; t < keyed.Count(); ++t)
        read.postings.push_back(segment.Find(keyed.Key(t)));
    }
    return read;
  }

  // Every key's postings through one batched lookup per recording.
  std::vector<server::PostingRange> FindAllKeys(const server::MappedSegment& segment) const {
    std::vector<server::PostingRange> found;
    for (int i = 0; i < kRecordings; ++i) {
      const server::IndexKeys keyed(server::FrameView(walks_[i]), layout_.keys.steps);
      std::vector<uint64_t> keys(keyed.Count());
      for (size_t t = 0; t < keys.size(); ++t) keys[t] = keyed.Key(t);
      std::vector<server::PostingRange> batch(keys.size());
      segment.FindAll(keys.data(), keys.size(), batch.data());
      found.insert(found.end(), batch.begin(), batch.end());
    }
    return found;
  }

  static size_t BlockOf(uint64_t offset) {
    return (offset - server::kSegmentHeaderBytes) / server::kSegmentBlockBytes;
  }

 private:
  void ReadAt(void* out, size_t bytes, uint64_t offset) const {
    const int fd = open(path_.c_str(), O_RDONLY);
    ASSERT_EQ(pread(fd, out, bytes, static_cast<off_t>(offset)), static_cast<ssize_t>(bytes));
    close(fd);
  }

  TempDir dir_;
  std::string path_;
  server::SegmentLayout layout_;
  std::vector<std::vector<uint8_t>> walks_;
};

TEST_F(SegmentFileTest, DamageThatStopsTheOpen) {
  struct Case {
    const char* part;
    std::function<uint64_t(const Parts&)> offset;
  };
  const std::vector<Case> cases = {
      {"header: rows", [](const auto&) { return uint64_t{24}; }},
      {"header: checksum", [](const auto&) { return uint64_t{115}; }},
      {"recordings table", [](const auto& t) { return t.recordings + 40; }},
      {"block sums", [](const auto& t) { return t.sums + 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    Write();
    FlipByte(c.offset(PartsOfFile()));
    try {
      Open();
      ADD_FAILURE() << "opened";
    } catch (const server::SegmentError& error) {
      EXPECT_EQ(error.code(), server::SegmentError::Code::kCorruption) << error.what();
    }
  }
}

TEST_F(SegmentFileTest, DamagedBlockIsFoundWhenFirstReadAndNeverServed) {
  const std::shared_ptr<server::MappedSegment> clean = Open();
  const Read expected = ReadAll(*clean);
  ASSERT_TRUE(clean->CheckAll());
  ASSERT_FALSE(clean->DamagedBlock());

  struct Case {
    const char* part;
    std::function<uint64_t(const Parts&)> offset;
  };
  const std::vector<Case> cases = {
      {"rows of the third recording",
       [](const auto&) { return server::kSegmentHeaderBytes + 2 * kFrames * 7 + 5000; }},
      {"slot directory", [](const auto& t) { return t.directory + 8000; }},
      {"postings", [](const auto& t) { return t.postings + 30000; }},
      {"last block, short", [](const auto& t) { return t.sums - 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    Write();
    const uint64_t offset = c.offset(PartsOfFile());
    FlipByte(offset);
    const std::shared_ptr<server::MappedSegment> segment = Open();
    EXPECT_FALSE(segment->DamagedBlock()) << "checked before it was read";
    const Read read = ReadAll(*segment);
    ASSERT_TRUE(segment->DamagedBlock());
    EXPECT_EQ(*segment->DamagedBlock(), BlockOf(offset));
    EXPECT_FALSE(segment->CheckAll());

    // What was served is what the clean file serves, except lookups that
    // touch the damaged block, which find nothing.
    size_t withheld = 0;
    for (size_t i = 0; i < read.rows.size(); ++i) {
      if (read.rows[i].Frames() == expected.rows[i].Frames()) {
        for (size_t f = 0; f < kFrames; ++f) {
          for (int b = server::kStoredFirstBand;
               b < server::kStoredFirstBand + server::kStoredBands; ++b)
            ASSERT_EQ(read.rows[i].Band(f, b), expected.rows[i].Band(f, b));
        }
      } else {
        EXPECT_EQ(read.rows[i].Frames(), 0u);
        ++withheld;
      }
    }
    for (size_t k = 0; k < read.postings.size(); ++k) {
      const server::PostingRange& got = read.postings[k];
      const server::PostingRange& want = expected.postings[k];
      if (got.Size() == want.Size()) {
        for (size_t p = 0; p < got.Size(); ++p) ASSERT_EQ(got.first[p], want.first[p]);
      } else {
        EXPECT_EQ(got.Size(), 0u);
        ++withheld;
      }
    }
    EXPECT_GT(withheld, 0u);
  }
}

// A segment opened cold (mapped, its lookups reading ahead in batches)
// serves what a warm one serves, damaged blocks withheld alike; its warm-up
// checks the directory and the postings without any lookup, finds damage
// there and leaves the segment warm, or stops at once when told to.
TEST_F(SegmentFileTest, ColdSegmentServesAsAWarmOneAndItsWarmUpFindsDamage) {
  const std::vector<server::PostingRange> expected = FindAllKeys(*Open());
  struct Case {
    const char* part;
    std::function<std::optional<uint64_t>(const Parts&)> offset;  // the byte flipped
  };
  const std::vector<Case> cases = {
      {"clean", [](const auto&) { return std::nullopt; }},
      {"slot directory", [](const auto& t) { return t.directory + 8000; }},
      {"postings", [](const auto& t) { return t.postings + 30000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    Write();
    const std::optional<uint64_t> offset = c.offset(PartsOfFile());
    if (offset) FlipByte(*offset);

    const std::shared_ptr<server::MappedSegment> cold = Open(0);
    cold->ExpectCold();
    ASSERT_TRUE(cold->Cold());
    const std::vector<server::PostingRange> found = FindAllKeys(*cold);
    ASSERT_EQ(found.size(), expected.size());
    size_t withheld = 0;
    for (size_t k = 0; k < found.size(); ++k) {
      if (found[k].Size() == expected[k].Size()) {
        for (size_t p = 0; p < found[k].Size(); ++p)
          ASSERT_EQ(found[k].first[p], expected[k].first[p]);
      } else {
        EXPECT_EQ(found[k].Size(), 0u);
        ++withheld;
      }
    }
    EXPECT_EQ(withheld > 0, offset.has_value());

    const std::atomic<bool> stop{true};
    const std::shared_ptr<server::MappedSegment> warming = Open(0);
    warming->ExpectCold();
    warming->WarmUp(stop);
    EXPECT_TRUE(warming->Cold()) << "a stopped warm-up leaves it cold";
    const std::atomic<bool> go{false};
    warming->WarmUp(go);
    EXPECT_FALSE(warming->Cold());
    if (offset) {
      ASSERT_TRUE(warming->DamagedBlock());
      EXPECT_EQ(*warming->DamagedBlock(), BlockOf(*offset));
    } else {
      EXPECT_FALSE(warming->DamagedBlock());
    }
  }
}

}  // namespace
}  // namespace klyra::test
