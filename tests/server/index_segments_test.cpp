// The matcher's index segments: the posting coding round-trips on edge
// values, a segment file serves every key it was built from, a damaged
// segment is reported and its recordings indexed again from the catalogue,
// and flushes and merges under concurrent identifications and additions lose
// no recording. The server program killed with SIGKILL while it writes and
// merges segments finds every acknowledged upload after a restart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "protocol/request_documents.h"
#include "server/catalogue_follower.h"
#include "server/index_key.h"
#include "server/posting_coding.h"
#include "server/segment_file.h"
#include "server_fixture.h"

namespace klyra::test {
namespace {

namespace fs = std::filesystem;

// Rows of every band, each band a random walk: music-like enough that an
// exact excerpt is found at its place and nowhere else.
std::vector<uint8_t> WalkRows(uint32_t seed, size_t frames) {
  // Seeded, so a recording's rows can be made again from its id instead of being kept. Draws go
  // frame by frame, so a longer walk begins with the very rows of a shorter one of the same seed.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> step(-9, 9);
  std::vector<uint8_t> rows(frames * server::kFingerprintBands);
  int level[server::kFingerprintBands];
  for (int& l : level) l = 120;
  for (size_t t = 0; t < frames; ++t) {
    for (int b = 0; b < server::kFingerprintBands; ++b) {
      // The bounds keep the level within a byte, so the cast below cannot wrap: from 218 a step of
      // +7 gives 225 and is held at 220.
      level[b] = std::clamp(level[b] + step(random), 40, 220);
      rows[t * server::kFingerprintBands + b] = static_cast<uint8_t>(level[b]);
    }
  }
  return rows;
}

// The id is also the walk's seed, which lets Found rebuild the rows and check the answer from the
// id alone.
server::RecordingFingerprints Recording(int64_t id, size_t frames) {
  return server::RecordingFingerprints{id, id, 1, {WalkRows(static_cast<uint32_t>(id), frames)}};
}

// The song found for 400 frames of recording id from frame 300.
int64_t Found(const server::Matcher& matcher, int64_t id) {
  // The recording must have been added from the same seed with at least 700 frames, or the excerpt
  // is not part of it. Only the first match counts; no match gives -1, which equals no id used
  // here.
  const std::vector<uint8_t> rows = WalkRows(static_cast<uint32_t>(id), 1000);
  const std::vector<uint8_t> excerpt(rows.begin() + 300 * server::kFingerprintBands,
                                     rows.begin() + 700 * server::kFingerprintBands);
  const std::vector<server::MatchResult> matches = matcher.Identify(server::FrameView(excerpt), 1);
  return matches.empty() ? -1 : matches[0].songId;
}

TEST(PostingCoding, RoundTripsOnEdgeValues) {
  struct Case {
    int rowBits;
    uint32_t residual;
    uint32_t row;
  };
  // Row and residual share 32 bits, so the cases fill both sides to the brim: 20 row bits leave
  // 12, and 4095 is the largest residual that fits them. With 32 row bits nothing is left for a
  // residual.
  for (const Case& c : {Case{1, (1u << 31) - 1, 1}, Case{1, 0, 0}, Case{20, 4095, (1u << 20) - 1},
                        Case{30, 3, (1u << 30) - 1}, Case{31, 1, 0}, Case{32, 0, 0xffffffffu}}) {
    const uint32_t posting = server::PackPosting(c.residual, c.row, c.rowBits);
    EXPECT_EQ(server::PostingRow(posting, c.rowBits), c.row) << c.rowBits;
    EXPECT_EQ(server::PostingResidual(posting, c.rowBits), c.residual) << c.rowBits;
  }
  for (const uint64_t key : {uint64_t{0}, uint64_t{1}, (uint64_t{1} << 33) - 1, ~uint64_t{0}}) {
    // 40 directory bits give slot numbers beyond 32 bits, hence the 64-bit shift in the bound
    // below.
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
  // The bits needed for the highest of n rows, at least one: 2^30 rows end at row 2^30 - 1 and fit
  // 30 bits, one row more needs 31.
  EXPECT_EQ(server::RowBitsFor(0), 1);
  EXPECT_EQ(server::RowBitsFor(2), 1);
  EXPECT_EQ(server::RowBitsFor(3), 2);
  EXPECT_EQ(server::RowBitsFor(uint64_t{1} << 30), 30);
  EXPECT_EQ(server::RowBitsFor((uint64_t{1} << 30) + 1), 31);
}

TEST(SegmentFile, ServesEveryKeyItWasBuiltFrom) {
  TempDir dir;
  const std::string path = dir.File("one.kseg");
  // Opened for reading as well as writing, because the same descriptor is handed to
  // MappedSegment::Open once the writer is done.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  server::SegmentLayout layout;
  // Low enough that the steady tone's one key goes over it, while the keys of the walks stay
  // within it and must all be found.
  layout.maxPostings = 50;
  // An empty recording, one shorter than a key, two of music, and one of a
  // steady tone whose single key occurs too often to be kept.
  const std::vector<size_t> lengths = {0, 3, 900, 1300, 400};
  // Kept outside the writer's scope for the comparison below. When the outer vector grows it moves
  // the inner ones without moving their bytes, so views of earlier rows stay valid.
  std::vector<std::vector<uint8_t>> rows;
  {
    server::SegmentWriter writer(fd, layout);
    for (size_t i = 0; i < lengths.size(); ++i) {
      rows.push_back(i == 4 ? std::vector<uint8_t>(lengths[i] * server::kFingerprintBands, 90)
                            : WalkRows(static_cast<uint32_t>(i), lengths[i]));
      // The record carries no frame count; the check below expects the segment to report the
      // length of the rows added with it.
      writer.Add(server::SegmentRecording{static_cast<int64_t>(i + 10), 7, 0, 2, 0},
                 server::FrameView(rows.back()));
    }
    writer.Finish();
  }
  const std::shared_ptr<server::MappedSegment> segment =
      server::MappedSegment::Open(fd, path, layout.keySteps);
  close(fd);
  ASSERT_EQ(segment->RecordingCount(), lengths.size());
  std::vector<uint32_t> found;
  for (size_t i = 0; i < lengths.size(); ++i) {
    const server::SegmentRecording& recording = segment->Recording(i);
    EXPECT_EQ(recording.recordingId, static_cast<int64_t>(i + 10));
    EXPECT_EQ(recording.ordinal, 2);
    ASSERT_EQ(recording.frames, lengths[i]);
    const server::FrameView stored = segment->Rows(i);
    const server::FrameView given(rows[i]);
    for (size_t t = 0; t < lengths[i]; ++t) {
      // Only the stored bands are compared, since the segment does not promise the others back.
      for (int b = server::kStoredFirstBand; b < server::kStoredFirstBand + server::kStoredBands;
           ++b)
        ASSERT_EQ(stored.Band(t, b), given.Band(t, b));
    }
    for (size_t t = 0; t < server::KeyCount(lengths[i], layout.keySteps); ++t) {
      // Emptied before the lookup so that a row left from the previous key cannot pass for a hit.
      found.clear();
      segment->Lookup(server::IndexKey(given, t, layout.keySteps), 1000, found);
      // Postings number rows across the whole segment, so a frame is found under its recording's
      // first row plus its own index; RecordingOfRow must lead back from there.
      const auto row = static_cast<uint32_t>(recording.firstRow + t);
      const bool listed = std::find(found.begin(), found.end(), row) != found.end();
      EXPECT_EQ(listed, i != 4) << "recording " << i << " frame " << t;
      EXPECT_EQ(segment->RecordingOfRow(row), i);
    }
  }
  // A limit below a key's postings hides them.
  found.clear();
  // The loop above has just found this key under a limit of 1000, so an empty answer here can only
  // come from the limit of 0.
  segment->Lookup(server::IndexKey(server::FrameView(rows[2]), 5, layout.keySteps), 0, found);
  EXPECT_TRUE(found.empty());
}

// A catalogue file and an index directory beside it, loaded the way a
// server starts.
struct IndexedCatalogue {
  // The log is held by pointer and must outlive this object; without one the matcher's lines are
  // dropped. Once constructed, the matcher has caught up with the catalogue.
  explicit IndexedCatalogue(const std::string& db, std::vector<std::string>* log = nullptr)
      : store(server::OpenSqliteStore(db)),
        matcher(server::MatcherSettings{}, db + ".index",
                [log](const std::string& line) {
                  if (log != nullptr) log->push_back(line);
                }),
        follower(*store, matcher) {
    follower.CatchUpInBulk();
  }
  // The order matters: the follower is built from the store and the matcher, so it is declared
  // last, made last and destroyed first.
  std::unique_ptr<server::CatalogueStore> store;
  server::Matcher matcher;
  server::CatalogueFollower follower;
};

// The seed doubles as the expected song id, though no id is set here: the tests start from an
// empty catalogue and upload seeds 1, 2, 3 in turn, so the ids it assigns must run alike.
server::NewRecording Upload(int64_t seed) {
  server::NewRecording recording;
  recording.song.title = "walk " + std::to_string(seed);
  recording.source = "upload";
  recording.phases.push_back(WalkRows(static_cast<uint32_t>(seed), 1000));
  return recording;
}

TEST(SegmentSet, DamagedSegmentIsReportedAndIndexedAgain) {
  TempDir dir;
  const std::string db = dir.File("catalogue.db");
  {
    std::unique_ptr<server::CatalogueStore> store = server::OpenSqliteStore(db);
    for (int64_t seed = 1; seed <= 6; ++seed) store->AddRecording(Upload(seed));
  }
  { IndexedCatalogue first(db); }
  std::vector<fs::path> segments;
  for (const fs::directory_entry& entry : fs::directory_iterator(db + ".index")) {
    if (entry.path().extension() == ".kseg") segments.push_back(entry.path());
  }
  // With a single segment, the damage below touches the one file that holds all six recordings.
  ASSERT_EQ(segments.size(), 1u);
  {
    // One byte of the rows flipped, as a failing disk would.
    std::fstream file(segments[0], std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(500);
    const char byte = static_cast<char>(file.get());
    // Reading moved the position on to 501, and a file stream needs a seek between a read and a
    // write. The XOR changes the byte whatever its value was.
    file.seekp(500);
    file.put(static_cast<char>(byte ^ 0x10));
  }
  std::vector<std::string> log;
  IndexedCatalogue second(db, &log);
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find("fails its checksum"), std::string::npos) << log[0];
  // The damaged file must be gone, so the songs found below come from rows taken again from the
  // catalogue.
  EXPECT_FALSE(fs::exists(segments[0]));
  EXPECT_EQ(second.matcher.Arrays(), 12u);  // two phases of each upload
  for (int64_t song = 1; song <= 6; ++song) EXPECT_EQ(Found(second.matcher, song), song);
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
          // Nothing to ask for yet, and the remainder below would divide by zero.
          if (known == 0) continue;
          // Picks from 1 to known: with 5 added, the remainder 0 to 4 gives ids 1 to 5.
          const int64_t id = 1 + static_cast<int64_t>(random() % static_cast<uint32_t>(known));
          if (Found(matcher, id) != id) missed = true;
        }
      });
    }
    for (int64_t id = 1; id <= kRecordings; ++id) {
      matcher.Add(Recording(id, 1000));
      matcher.SetThrough(id);
      // Searchable as soon as Add returns, whatever the upkeep is doing.
      EXPECT_EQ(Found(matcher, id), id);
      // Published only after Add has returned, so readers ask solely for recordings that must be
      // found. The last store, 40, also ends their loops.
      added = id;
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_FALSE(missed.load());
    matcher.Flush();
    // At three recordings a segment, 40 would fill about 13, so staying within 8 takes merging.
    EXPECT_LE(matcher.Segments(), 8u);  // merged as they came, plus the empty fresh one
  }
  // The first matcher is destroyed by now and nothing is added to this one, so what it finds was
  // read from the folder.
  server::Matcher reopened(settings, dir.File("index"));
  EXPECT_EQ(reopened.OpenedThrough(), kRecordings);
  EXPECT_EQ(reopened.Arrays(), static_cast<size_t>(2 * kRecordings));
  for (int64_t id = 1; id <= kRecordings; ++id) EXPECT_EQ(Found(reopened, id), id);
}

TEST(ServerProgram, KillNineDuringSegmentUpkeepLosesNoUpload) {
  TempDir dir;
  const std::string db = dir.File("catalogue.db");
  const std::vector<std::string> small = {"--flush-rows", "1500", "--quiet"};
  // Counts on across the rounds, so they upload seeds 1 to 12, 13 to 24 and 25 to 36 into the same
  // catalogue, the later ones on top of what a kill left behind.
  int64_t acknowledged = 0;
  for (int round = 0; round < 3; ++round) {
    ServerProcess server(db, small);
    // Every second upload fills a segment; merges follow one another.
    for (int i = 0; i < 12; ++i) {
      const std::vector<uint8_t> rows = WalkRows(static_cast<uint32_t>(acknowledged + 1), 1000);
      const std::string title = "walk " + std::to_string(acknowledged + 1);
      const UploadTags tags{title.c_str(), "Artist", nullptr, nullptr, nullptr, -1, -1};
      const std::string answer = PostDocument(
          server.Port(), BuildUploadRequest("u", "c", 30000, tags,
                                            {rows.data(), static_cast<int32_t>(rows.size())}));
      // Only an upload answered with code 0 is counted, and the check after the restart covers
      // exactly those.
      ASSERT_EQ(ElementText(answer, "CODE"), "0");
      ++acknowledged;
    }
    // Killed straight after the last answer, with no wait for the upkeep to settle.
    server.Kill();
  }
  ServerProcess restarted(db, small);
  // A segment cut off half-written by the kill must not be reported as damage at the next start.
  EXPECT_EQ(restarted.FirstLine().find("damaged"), std::string::npos) << restarted.FirstLine();
  for (int64_t id = 1; id <= acknowledged; ++id) {
    const std::vector<uint8_t> rows = WalkRows(static_cast<uint32_t>(id), 1000);
    const std::vector<uint8_t> excerpt(rows.begin() + 300 * server::kFingerprintBands,
                                       rows.begin() + 700 * server::kFingerprintBands);
    const std::string answer =
        PostDocument(restarted.Port(),
                     BuildKlyraRequest("u", "c", 1, 0, 0,
                                       {excerpt.data(), static_cast<int32_t>(excerpt.size())}));
    // The answer joins the song id and a 1, so recording 17 must come back as "17-1".
    EXPECT_EQ(ElementText(answer, "SONGIDWCS"), std::to_string(id) + "-1") << id;
  }
}

}  // namespace
}  // namespace klyra::test
