// The matcher's index segments on their own: the posting coding round-trips
// on edge values, a segment file serves every key it was built from, and
// flushes and merges under concurrent identifications and additions lose no
// recording, and bulk loads, built by one builder or several, install all
// or nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "server/match/index_key.h"
#include "server/match/matcher.h"
#include "server/match/posting_coding.h"
#include "server/match/segment_file.h"
#include "support/temp_dir.h"
#include "walk_rows.h"

namespace klyra::test {
namespace {

TEST(PostingCoding, RoundTripsOnEdgeValues) {
  struct Case {
    int rowBits;
    uint32_t residual;
    uint32_t row;
  };
  for (const Case& c : {Case{1, (1u << 31) - 1, 1}, Case{1, 0, 0}, Case{20, 4095, (1u << 20) - 1},
                        Case{30, 3, (1u << 30) - 1}, Case{31, 1, 0}, Case{32, 0, 0xffffffffu}}) {
    const uint32_t posting = server::PackPosting(c.residual, c.row, c.rowBits);
    EXPECT_EQ(server::PostingRow(posting, c.rowBits), c.row) << c.rowBits;
    EXPECT_EQ(server::PostingResidual(posting, c.rowBits), c.residual) << c.rowBits;
  }
  for (const uint64_t key : {uint64_t{0}, uint64_t{1}, (uint64_t{1} << 33) - 1, ~uint64_t{0}}) {
    for (const int directoryBits : {1, 4, 28, 40}) {
      for (const int rowBits : {1, 30, 32}) {
        const server::KeySlot slot = server::SlotOfKey(key, directoryBits, rowBits);
        EXPECT_LT(slot.slot, uint64_t{1} << directoryBits);
        if (rowBits < 32) {
          EXPECT_LT(uint64_t{slot.residual}, uint64_t{1} << (32 - rowBits));
        } else {
          EXPECT_EQ(slot.residual, 0u);
        }
      }
    }
  }
  EXPECT_EQ(server::RowBitsFor(0), 1);
  EXPECT_EQ(server::RowBitsFor(2), 1);
  EXPECT_EQ(server::RowBitsFor(3), 2);
  EXPECT_EQ(server::RowBitsFor(uint64_t{1} << 30), 30);
  EXPECT_EQ(server::RowBitsFor((uint64_t{1} << 30) + 1), 31);
}

// The key from its definition: the sign of every band's change between
// window sums kStepFrames apart, then of each neighbouring pair's difference.
uint64_t KeyByDefinition(const server::FrameView& rows, size_t t, int steps) {
  const auto window = [&](size_t from, int band) {
    int sum = 0;
    for (int k = 0; k < server::kSmoothFrames; ++k) sum += rows.Band(from + k, band);
    return sum;
  };
  uint64_t key = 0;
  int bit = 0;
  for (int step = 0; step < steps; ++step) {
    const size_t now = t + static_cast<size_t>(step * server::kStepFrames);
    std::vector<int> change;
    for (int b = 0; b < server::kKeyBands; ++b) {
      const int band = server::kKeyFirstBand + b;
      change.push_back(window(now + server::kStepFrames, band) - window(now, band));
    }
    for (int b = 0; b < server::kKeyBands; ++b) key |= uint64_t{change[b] > 0} << bit++;
    for (int b = 0; b + 1 < server::kKeyBands; ++b)
      key |= uint64_t{change[b] - change[b + 1] > 0} << bit++;
  }
  return key;
}

TEST(IndexKeys, FollowTheirDefinitionOnEdgeRows) {
  struct Case {
    const char* name;
    size_t frames;
    int steps;
    std::function<uint8_t(size_t, int)> level;
  };
  const std::vector<Case> cases = {
      {"flat", 60, 2, [](size_t, int) { return uint8_t{128}; }},
      {"extremes", 60, 3, [](size_t t, int b) { return uint8_t((t + b) % 2 ? 255 : 0); }},
      {"random", 200, 2, [](size_t t, int b) { return uint8_t((t * 7919 + b * 104729) % 256); }},
      {"one key", 2 * server::kStepFrames + server::kSmoothFrames, 2,
       [](size_t t, int b) { return uint8_t(t * 9 + b); }},
      {"too short", 2 * server::kStepFrames + server::kSmoothFrames - 1, 2,
       [](size_t t, int) { return uint8_t(t); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(c.frames * server::kFingerprintBands);
    for (size_t t = 0; t < c.frames; ++t) {
      for (int b = 0; b < server::kFingerprintBands; ++b)
        bytes[t * server::kFingerprintBands + b] = c.level(t, b);
    }
    const server::FrameView rows(bytes);
    const server::IndexKeys keys(rows, c.steps);
    ASSERT_EQ(keys.Count(), server::KeyCount(c.frames, c.steps));
    std::vector<uint64_t> probes;
    for (size_t t = 0; t < keys.Count(); ++t) {
      ASSERT_EQ(keys.Key(t), KeyByDefinition(rows, t, c.steps)) << t;
      keys.Probes(t, 3, probes);
      ASSERT_EQ(probes.size(), 8u);
      EXPECT_EQ(probes[0], keys.Key(t));
      // Every probe differs from the key in flipped bits only, and all differ.
      std::vector<uint64_t> sorted = probes;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    }
  }
}

// Anchors are content-defined: an excerpt starting at any frame keeps, of
// its windows that lie wholly inside it, the very anchors the whole
// recording keeps there, so that its probes meet the postings.
TEST(IndexKeys, AnchorsOfAnExcerptAreTheRecordingsAtEveryStart) {
  const std::vector<uint8_t> bytes = WalkRows(11, 1500);
  const server::FrameView rows(bytes);
  for (const int window : {1, 3, 6}) {
    SCOPED_TRACE(window);
    const server::KeyRecipe recipe{2, window};
    const auto whole = server::IndexedKeys(rows, recipe);
    const size_t keys = server::KeyCount(rows.Frames(), recipe.steps);
    // About 2 / (window + 1) of the keys, every window holding one.
    EXPECT_NEAR(static_cast<double>(whole.size()), 2.0 * keys / (window + 1), 0.15 * keys);
    for (size_t i = 1; i < whole.size(); ++i)
      ASSERT_LE(whole[i].second - whole[i - 1].second, static_cast<uint32_t>(window));
    constexpr size_t kExcerptFrames = 333;
    for (size_t start = 0; start < 120; ++start) {
      const auto excerpt = server::IndexedKeys(rows.Slice(start, kExcerptFrames), recipe);
      const size_t excerptKeys = server::KeyCount(kExcerptFrames, recipe.steps);
      std::vector<std::pair<uint64_t, uint32_t>> expected;
      for (const auto& [key, t] : whole) {
        if (t >= start + window - 1 && t + window <= start + excerptKeys)
          expected.emplace_back(key, t - static_cast<uint32_t>(start));
      }
      std::vector<std::pair<uint64_t, uint32_t>> inside;
      for (const auto& [key, t] : excerpt) {
        if (t >= static_cast<uint32_t>(window - 1) && t + window <= excerptKeys)
          inside.emplace_back(key, t);
      }
      ASSERT_EQ(inside, expected) << "start " << start;
    }
  }
}

TEST(SegmentFile, ServesEveryKeyItWasBuiltFrom) {
  TempDir dir;
  const std::string path = dir.File("one.kseg");
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  server::SegmentLayout layout;
  layout.maxPostings = 50;
  // An empty recording, one shorter than a key, two of music, and one of a
  // steady tone whose single key occurs too often to be kept.
  const std::vector<size_t> lengths = {0, 3, 900, 1300, 400};
  std::vector<std::vector<uint8_t>> rows;
  {
    server::SegmentWriter writer(fd, layout);
    for (size_t i = 0; i < lengths.size(); ++i) {
      rows.push_back(i == 4 ? std::vector<uint8_t>(lengths[i] * server::kFingerprintBands, 90)
                            : WalkRows(static_cast<uint32_t>(i), lengths[i]));
      writer.Add(server::SegmentRecording{static_cast<int64_t>(i + 10), 7, 0, 2, 0},
                 server::FrameView(rows.back()));
    }
    writer.Finish();
  }
  const std::shared_ptr<server::MappedSegment> segment =
      server::MappedSegment::Open(fd, path, layout.keys.steps);
  close(fd);
  ASSERT_EQ(segment->RecordingCount(), lengths.size());
  // Keys share directory slots here (about five a slot): a key's postings
  // are its own rows, none of a neighbouring run in its slot, whether its
  // run starts the slot, ends it or lies between; FindAll answers as Find.
  std::map<uint32_t, uint64_t> keyOfRow;
  std::vector<uint64_t> keys;
  for (size_t i = 0; i < lengths.size(); ++i) {
    for (const auto& [key, t] : server::IndexedKeys(server::FrameView(rows[i]), layout.keys)) {
      keyOfRow[static_cast<uint32_t>(segment->Recording(i).firstRow + t)] = key;
      keys.push_back(key);
      keys.push_back(key ^ 1);  // mostly a key the segment lacks
    }
  }
  std::vector<server::PostingRange> all(keys.size());
  segment->FindAll(keys.data(), keys.size(), all.data());
  for (size_t k = 0; k < keys.size(); ++k) {
    const server::PostingRange one = segment->Find(keys[k]);
    ASSERT_EQ(all[k].Size(), one.Size()) << k;
    ASSERT_TRUE(one.Size() == 0 || all[k].first == one.first) << k;
    for (const uint32_t* p = one.first; p != one.last; ++p)
      ASSERT_EQ(keyOfRow.at(one.Row(p)), keys[k]) << "key " << k << " row " << one.Row(p);
  }
  std::vector<uint32_t> found;
  for (size_t i = 0; i < lengths.size(); ++i) {
    const server::SegmentRecording& recording = segment->Recording(i);
    EXPECT_EQ(recording.recordingId, static_cast<int64_t>(i + 10));
    EXPECT_EQ(recording.ordinal, 2);
    ASSERT_EQ(recording.frames, lengths[i]);
    const server::FrameView stored = segment->Rows(i);
    const server::FrameView given(rows[i]);
    for (size_t t = 0; t < lengths[i]; ++t) {
      for (int b = server::kStoredFirstBand; b < server::kStoredFirstBand + server::kStoredBands;
           ++b)
        ASSERT_EQ(stored.Band(t, b), given.Band(t, b));
    }
    for (const auto& [key, t] : server::IndexedKeys(given, layout.keys)) {
      const server::PostingRange postings = segment->Find(key);
      found.clear();
      for (const uint32_t* p = postings.first; p != postings.last; ++p)
        found.push_back(postings.Row(p));
      const auto row = static_cast<uint32_t>(recording.firstRow + t);
      const bool listed = std::find(found.begin(), found.end(), row) != found.end();
      EXPECT_EQ(listed, i != 4) << "recording " << i << " frame " << t;
      EXPECT_EQ(segment->RecordingOfRow(row), i);
    }
  }
}

TEST(SegmentSet, FlushesAndMergesLoseNothingUnderLoad) {
  TempDir dir;
  server::MatcherSettings settings;
  settings.freshRows = 2500;  // a segment every three recordings
  constexpr int64_t kRecordings = 40;
  {
    server::Matcher matcher(settings, dir.File("index"));
    std::atomic<int64_t> added{0};
    std::atomic<bool> missed{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
      readers.emplace_back([&, r] {
        std::mt19937 random(static_cast<uint32_t>(r));
        while (added.load() < kRecordings) {
          const int64_t known = added.load();
          if (known == 0) continue;
          const int64_t id = 1 + static_cast<int64_t>(random() % static_cast<uint32_t>(known));
          if (FoundSong(matcher, id) != id) missed = true;
        }
      });
    }
    for (int64_t id = 1; id <= kRecordings; ++id) {
      matcher.Add(WalkRecording(id));
      matcher.SetThrough(id);
      // Searchable as soon as Add returns, whatever the upkeep is doing.
      EXPECT_EQ(FoundSong(matcher, id), id);
      added = id;
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_FALSE(missed.load());
    matcher.Flush();
    // Merged as they came: some 26 segments were written. While one is
    // written the next keeps growing, so how many stay depends on the
    // schedule (3-7 on an idle machine, up to 10 on a loaded one).
    EXPECT_LE(matcher.Segments(), 12u);
  }
  server::Matcher reopened(settings, dir.File("index"));
  EXPECT_EQ(reopened.OpenedThrough(), kRecordings);
  EXPECT_EQ(reopened.Arrays(), static_cast<size_t>(2 * kRecordings));
  for (int64_t id = 1; id <= kRecordings; ++id) EXPECT_EQ(FoundSong(reopened, id), id);
}

// A bulk load built by one builder or by several side by side (in pieces
// of about two recordings) serves every recording and leaves a folder that
// reopens through the id it returned; one that fails after pieces were
// finished installs nothing and leaves no file behind.
TEST(SegmentSet, BulkLoadsBuiltSideBySideServeAllOrNothing) {
  namespace fs = std::filesystem;
  constexpr int64_t kRecordings = 7;
  for (const size_t builders : {size_t{1}, size_t{3}}) {
    SCOPED_TRACE(builders);
    TempDir dir;
    const std::string folder = dir.File("index");
    const auto segmentFiles = [&folder] {
      size_t files = 0;
      for (const auto& entry : fs::directory_iterator(folder))
        files += entry.path().filename().string().find(".kseg") != std::string::npos ? 1 : 0;
      return files;
    };
    server::MatcherSettings settings;
    settings.bulkBuilders = builders;
    settings.bulkPieceRows = 2500;
    {
      server::Matcher matcher(settings, folder);
      EXPECT_THROW(matcher.AddBulk([&](const auto& add) -> int64_t {
        for (int64_t id = 1; id <= kRecordings; ++id) add(WalkRecording(id));
        throw server::SegmentError(server::SegmentError::Code::kLimit, "failed half-way");
      }),
                   server::SegmentError);
      EXPECT_EQ(matcher.Arrays(), 0u);
      EXPECT_EQ(segmentFiles(), 0u);
      matcher.AddBulk([&](const auto& add) {
        for (int64_t id = 1; id <= kRecordings; ++id) add(WalkRecording(id));
        return kRecordings;
      });
      for (int64_t id = 1; id <= kRecordings; ++id) EXPECT_EQ(FoundSong(matcher, id), id);
    }
    server::Matcher reopened(settings, folder);
    EXPECT_EQ(reopened.OpenedThrough(), kRecordings);
    EXPECT_EQ(reopened.Arrays(), static_cast<size_t>(2 * kRecordings));
    for (int64_t id = 1; id <= kRecordings; ++id) EXPECT_EQ(FoundSong(reopened, id), id);
  }
}

// A read-only open beside the writer that holds the folder's lock: it
// searches the segments written so far and the recordings added to it in
// memory, and makes, locks and writes nothing; a missing folder reads as
// an empty index and is not made.
TEST(SegmentSet, AReadOnlyOpenSearchesBesideItsWriterAndWritesNothing) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string folder = dir.File("index");
  const auto listing = [&folder] {
    std::vector<std::pair<std::string, uintmax_t>> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      files.emplace_back(entry.path().filename().string(), entry.file_size());
    }
    std::sort(files.begin(), files.end());
    return files;
  };
  server::Matcher writer(server::MatcherSettings{}, folder);
  for (int64_t id = 1; id <= 3; ++id) {
    writer.Add(WalkRecording(id));
    writer.SetThrough(id);
  }
  writer.Flush();
  const auto written = listing();
  server::MatcherSettings readOnly;
  readOnly.readOnlyIndex = true;
  {
    server::Matcher reader(readOnly, folder);
    EXPECT_EQ(reader.OpenedThrough(), 3);
    for (int64_t id = 1; id <= 3; ++id) EXPECT_EQ(FoundSong(reader, id), id);
    reader.Add(WalkRecording(4));
    EXPECT_EQ(FoundSong(reader, 4), 4);
  }
  EXPECT_EQ(listing(), written);
  {
    server::Matcher nowhere(readOnly, dir.File("missing"));
    EXPECT_EQ(nowhere.OpenedThrough(), 0);
    EXPECT_EQ(nowhere.Arrays(), 0u);
  }
  EXPECT_FALSE(fs::exists(dir.File("missing")));
}

}  // namespace
}  // namespace klyra::test
