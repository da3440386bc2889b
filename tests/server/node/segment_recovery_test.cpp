// Index segments beside a catalogue: a damaged segment is reported and its
// recordings indexed again from the catalogue, whether the damage is found
// at open or by the first query that reads it, and the server program killed
// with SIGKILL while it writes and merges segments finds every acknowledged
// upload after a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "protocol/request_documents.h"
#include "server/catalogue/catalogue_follower.h"
#include "server/catalogue/catalogue_store.h"
#include "server_fixture.h"
#include "walk_rows.h"

namespace klyra::test {
namespace {

namespace fs = std::filesystem;

// A catalogue file and an index directory beside it, loaded the way a
// server starts.
struct IndexedCatalogue {
  explicit IndexedCatalogue(const std::string& db, std::vector<std::string>* log = nullptr)
      : store(server::OpenSqliteStore(db)),
        matcher(server::MatcherSettings{}, db + ".index",
                [log](const std::string& line) {
                  if (log != nullptr) log->push_back(line);
                }),
        follower(*store, matcher) {
    follower.CatchUpInBulk();
  }
  std::unique_ptr<server::CatalogueStore> store;
  server::Matcher matcher;
  server::CatalogueFollower follower;
};

server::NewRecording Upload(int64_t seed) {
  server::NewRecording recording;
  recording.song.title = "walk " + std::to_string(seed);
  recording.source = "upload";
  recording.phases.push_back(WalkRows(static_cast<uint32_t>(seed), 1000));
  return recording;
}

TEST(SegmentSet, DamagedSegmentIsReportedAndIndexedAgain) {
  // A flipped byte of the recordings table is found at open; one of the
  // rows only when a query first reads its block, and then never served.
  struct Case {
    const char* part;
    bool atOpen;
  };
  for (const Case& c : {Case{"rows", false}, Case{"recordings table", true}}) {
    SCOPED_TRACE(c.part);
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
    ASSERT_EQ(segments.size(), 1u);
    {
      // One byte flipped, as a failing disk would: in the first upload's
      // rows, or in the table (its offset in the header at byte 56).
      std::fstream file(segments[0], std::ios::in | std::ios::out | std::ios::binary);
      uint64_t offset = 500;
      if (c.atOpen) {
        file.seekg(56);
        file.read(reinterpret_cast<char*>(&offset), sizeof offset);
        offset += 40;
      }
      file.seekg(static_cast<std::streamoff>(offset));
      const char byte = static_cast<char>(file.get());
      file.seekp(static_cast<std::streamoff>(offset));
      file.put(static_cast<char>(byte ^ 0x10));
    }
    std::vector<std::string> log;
    {
      IndexedCatalogue second(db, &log);
      if (!c.atOpen) {
        EXPECT_TRUE(log.empty()) << log[0];
        EXPECT_EQ(FoundSong(second.matcher, 1), -1);  // its rows withheld
        second.matcher.Flush();                       // the segment dropped
        EXPECT_EQ(second.follower.CatchUp(), 6u);     // its uploads indexed again
      }
      ASSERT_FALSE(log.empty());
      EXPECT_NE(log[0].find("fails its checksum"), std::string::npos) << log[0];
      EXPECT_FALSE(fs::exists(segments[0]));
      EXPECT_EQ(second.matcher.Arrays(), 12u);  // two phases of each upload
      for (int64_t song = 1; song <= 6; ++song) EXPECT_EQ(FoundSong(second.matcher, song), song);
    }
    // A restart finds every upload once, and no damage.
    log.clear();
    IndexedCatalogue third(db, &log);
    EXPECT_TRUE(log.empty()) << log[0];
    EXPECT_EQ(third.matcher.Arrays(), 12u);
    for (int64_t song = 1; song <= 6; ++song) EXPECT_EQ(FoundSong(third.matcher, song), song);
  }
}

TEST(ServerProgram, KillNineDuringSegmentUpkeepLosesNoUpload) {
  TempDir dir;
  const std::string db = dir.File("catalogue.db");
  const std::vector<std::string> small = {"--flush-rows", "1500", "--quiet"};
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
      ASSERT_EQ(ElementText(answer, "CODE"), "0");
      ++acknowledged;
    }
    server.Kill();
  }
  ServerProcess restarted(db, small);
  EXPECT_EQ(restarted.FirstLine().find("damaged"), std::string::npos) << restarted.FirstLine();
  for (int64_t id = 1; id <= acknowledged; ++id) {
    const std::vector<uint8_t> excerpt = WalkExcerpt(id);
    const std::string answer =
        PostDocument(restarted.Port(),
                     BuildKlyraRequest("u", "c", 1, 0, 0,
                                       {excerpt.data(), static_cast<int32_t>(excerpt.size())}));
    EXPECT_EQ(ElementText(answer, "SONGIDWCS"), std::to_string(id) + "-1") << id;
  }
}

}  // namespace
}  // namespace klyra::test
