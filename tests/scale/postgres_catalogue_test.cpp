// The PostgreSQL catalogue as nodes use it: the schema's versions, a
// database that restarts under a node, nodes learning each other's uploads,
// and service answers that are the same as over SQLite.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "fingerprint/fingerprint_extractor.h"
#include "melody.h"
#include "postgres_cluster.h"
#include "protocol/request_documents.h"
#include "server/catalogue/catalogue_store.h"
#include "server/catalogue/postgres_connection.h"
#include "server/catalogue/postgres_schema.h"
#include "server/match/matcher.h"
#include "server/node/node.h"
#include "server/service/identification_service.h"
#include "support/temp_dir.h"

namespace klyra::test {
namespace {

using namespace std::chrono_literals;
using server::CatalogueStore;

// Must reach past second 13, where ExcerptFingerprint stops cutting. In milliseconds it is 20000,
// the length that the verify request in the last test writes out.
constexpr double kSongSeconds = 20.0;

std::vector<uint8_t> Fingerprint(const std::vector<int16_t>& samples) {
  FingerprintExtractor extractor(kMelodyRate);
  std::vector<float> scaled(samples.size());
  // The factor is 1/32768, so 16-bit samples land in -1 to just under 1: -16384 becomes -0.5.
  for (size_t i = 0; i < samples.size(); ++i) scaled[i] = samples[i] * 3.0517578125e-05f;
  extractor.AddSamples(scaled.data(), static_cast<int32_t>(scaled.size()));
  int32_t size = 0;
  const uint8_t* bytes = extractor.GetFingerprint(size);
  // Copied out here so that the result does not depend on the extractor, which ends with this
  // function.
  return std::vector<uint8_t>(bytes, bytes + size);
}

// Hands on the vector's pointer and size without copying here. A temporary vector, as in
// IdentifyDocument, lives until the end of the whole expression, so it outlasts the Build call it
// is passed to.
FingerprintBytes Bytes(const std::vector<uint8_t>& fingerprint) {
  return FingerprintBytes{fingerprint.data(), static_cast<int32_t>(fingerprint.size())};
}

std::string UploadDocument(uint32_t seed, const char* album, int32_t trackNumber) {
  const std::vector<uint8_t> fingerprint = Fingerprint(Melody(seed, kSongSeconds));
  const std::string title = MelodyTitle(seed);
  // The title is a named string because the tags take its c_str(): the pointer of a temporary
  // would dangle before the request is built.
  const UploadTags tags{title.c_str(), "klyra", nullptr, album, nullptr, trackNumber, -1};
  return BuildUploadRequest("user", "cid", static_cast<int32_t>(kSongSeconds * 1000), tags,
                            Bytes(fingerprint));
}

// Seconds 5 to 13 of the song.
std::vector<uint8_t> ExcerptFingerprint(uint32_t seed) {
  const std::vector<int16_t> song = Melody(seed, kSongSeconds);
  // A half-open range of 8 seconds of samples. Its start, second 5, has to agree with the 5000 ms
  // that IdentifyDocument states.
  return Fingerprint(
      std::vector<int16_t>(song.begin() + 5 * kMelodyRate, song.begin() + 13 * kMelodyRate));
}

std::string IdentifyDocument(uint32_t seed) {
  return BuildKlyraRequest("user", "cid", 1, static_cast<int32_t>(kSongSeconds * 1000), 5000,
                           Bytes(ExcerptFingerprint(seed)));
}

// A plain text search, not a parse: an answer without this exact element counts as failed.
bool Succeeded(const std::string& answer) {
  return answer.find("<CODE>0</CODE>") != std::string::npos;
}

// One node in the test's process, opened as klyra-server serve opens it:
// its index in memory, polling the catalogue every 50 ms.
std::unique_ptr<server::Node> OpenNode(const std::string& uri, server::RequestLog& log) {
  server::NodeOptions options;
  options.db = uri;
  // Port 0 lets the system pick a free port, so two nodes can be open in one test.
  options.listen = {"127.0.0.1", 0};
  options.threads = 2;
  options.syncMs = 50;
  options.healthMs = 0;
  options.openUploads = true;
  return server::Node::Open(options, log);
}

class PostgresCatalogueTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, and cluster_ is already running when SetUp is
  // called, so each test begins with an empty database of its own.
  void SetUp() override { cluster_.CreateDatabase("catalogue"); }

  std::unique_ptr<CatalogueStore> Open() {
    return server::OpenPostgresStore(cluster_.Uri("catalogue"));
  }

  server::NewRecording Recording(const std::string& title) {
    server::NewRecording recording;
    recording.song.title = title;
    recording.source = "upload";
    // The tests that use this only count recordings and never match them, so constant bytes will
    // do.
    recording.phases = {std::vector<uint8_t>(10 * server::kFingerprintBands, 7)};
    return recording;
  }

  TempDir dir_;
  PostgresCluster cluster_;
};

TEST_F(PostgresCatalogueTest, SchemaIsCreatedOnceAndANewerOneRefused) {
  // The unnamed store is destroyed at the end of this statement, so the next Open meets an
  // existing schema with data in it. A count of 1 shows that the schema was not made anew.
  Open()->AddRecording(Recording("kept"));
  const std::unique_ptr<CatalogueStore> again = Open();
  EXPECT_EQ(again->Stats().recordings, 1);

  server::PgConnection database(cluster_.Uri("catalogue"));
  const server::PgResult versions =
      database.Exec("SELECT version::bigint FROM schema_versions ORDER BY version");
  ASSERT_EQ(versions.Rows(), server::kCatalogueSchemaVersion);
  // Versions run from 1 without gaps: row 0 holds 1, row 1 holds 2, and so on up to the server's
  // own version.
  for (int row = 0; row < versions.Rows(); ++row) EXPECT_EQ(versions.Int(row, 0), row + 1);

  database.Execute("INSERT INTO schema_versions(version) VALUES(99)");
  try {
    Open();
    FAIL() << "a schema newer than the server's was accepted";
  } catch (const server::StoreError& error) {
    // The wording is checked because a failed connection could raise StoreError too, and would
    // otherwise pass for a refusal.
    EXPECT_NE(std::string(error.what()).find("newer"), std::string::npos) << error.what();
  }
}

TEST_F(PostgresCatalogueTest, SessionCutOffInsideAWriteIsEndedByTheServer) {
  // Else a vanished node would hold the recording counter's lock for good.
  server::PgConnection connection(cluster_.Uri("catalogue"));
  // PostgreSQL's default is 0, no limit, and the cluster is started without this setting, so the
  // value read here comes from how PgConnection sets up its session.
  EXPECT_EQ(connection.Exec("SHOW idle_in_transaction_session_timeout").Text(0, 0), "30s");
}

TEST_F(PostgresCatalogueTest, StoreReportsAnOutageAndResumesAfterTheRestart) {
  const std::unique_ptr<CatalogueStore> store = Open();
  const server::RecordingFingerprints before = store->AddRecording(Recording("before"));

  cluster_.Crash();
  // A write and a read are both tried, since each must report the outage by throwing. Crash
  // returns only once the server process has ended, so neither can still reach it.
  EXPECT_THROW(store->AddRecording(Recording("during")), server::StoreError);
  EXPECT_THROW(store->RecordingCount(before.songId), server::StoreError);
  cluster_.Start();

  // The pooled connections are stale now: each is reopened at its next use.
  EXPECT_EQ(store->RecordingCount(before.songId), 1);
  const server::RecordingFingerprints after = store->AddRecording(Recording("after"));
  // Recording ids must stay consecutive: if the first is 1, this one is 2, although a write failed
  // in between.
  EXPECT_EQ(after.recordingId, before.recordingId + 1) << "the failed write left nothing";
  EXPECT_EQ(store->Stats().recordings, 2);
}

TEST_F(PostgresCatalogueTest, NodeIdentifiesAnotherNodesUploadWithinAPollAndIndexesOwnOnce) {
  std::ostringstream logText;
  // Declared before the nodes, which are given a reference to it: locals are destroyed in reverse
  // order, so the log outlives both.
  server::RequestLog log(server::LogLevel::kError, server::LogFormat::kText, logText);
  const std::unique_ptr<server::Node> a = OpenNode(cluster_.Uri("catalogue"), log);
  const std::unique_ptr<server::Node> b = OpenNode(cluster_.Uri("catalogue"), log);

  ASSERT_TRUE(Succeeded(a->Service().Answer(UploadDocument(1, nullptr, -1))));
  // Kept as the yardstick for two checks: node a's index must not grow when it catches up, and
  // node b's must reach the same size.
  const size_t entries = a->Index().IndexEntries();
  EXPECT_GT(entries, 0u);
  EXPECT_EQ(a->Follower().CatchUp(), 0u) << "a node's own upload is indexed once";
  EXPECT_EQ(a->Index().IndexEntries(), entries);

  const std::string query = IdentifyDocument(1);
  const std::string found = "<TIT2>" + MelodyTitle(1) + "</TIT2>";
  const auto uploaded = std::chrono::steady_clock::now();
  while (b->Service().Answer(query).find(found) == std::string::npos) {
    // Ends the loop if the song never arrives, so a broken follower fails the test instead of
    // hanging it.
    ASSERT_LT(std::chrono::steady_clock::now() - uploaded, 3s) << "node b never learnt song 1";
    std::this_thread::sleep_for(10ms);
  }
  // The stricter limit, twenty polls of 50 ms; the 3 s above only stop the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - uploaded, 1s);
  EXPECT_EQ(b->Index().IndexEntries(), entries);
  EXPECT_NE(a->Service().Answer(query).find(found), std::string::npos);
}

TEST_F(PostgresCatalogueTest, ServiceAnswersAreTheSameAsOverSqlite) {
  // Order matters: the uploads come before the queries that depend on them, and the check at the
  // end picks request 4, the identification of song 1, by its position. The album's tracks are
  // uploaded as 2, then 1, so stores that sort an album's songs differently would give different
  // answers.
  const std::vector<std::string> requests = {
      BuildPingRequest("cid"),
      UploadDocument(1, "Album", 2),
      UploadDocument(2, "Album", 1),
      UploadDocument(1, nullptr, -1),  // a second recording of song 1
      IdentifyDocument(1),
      IdentifyDocument(2),
      IdentifyDocument(3),  // not in the catalogue
      BuildVerifyRequest("user", "cid", 20000, 5000, "1-2", Bytes(ExcerptFingerprint(1))),
      BuildAlbumsRequest("1"),
      BuildAlbumsRequest("99"),
      BuildSongsOfAlbumRequest("user", "cid", "1"),
      "not a document",
  };
  server::UploadRules rules;
  rules.openUploads = true;  // a server's are closed unless opened
  // Each store gets a new matcher and service, so nothing learnt from one run reaches the other.
  // The store is taken by value because the service works on a reference to it; it is closed once
  // the answers are collected.
  const auto answers = [&](std::unique_ptr<CatalogueStore> store) {
    server::Matcher matcher;
    server::IdentificationService service(*store, matcher, nullptr, nullptr, rules);
    std::vector<std::string> out;
    for (const std::string& request : requests) out.push_back(service.Answer(request));
    return out;
  };
  const std::vector<std::string> sqlite = answers(server::OpenSqliteStore(dir_.File("c.db")));
  const std::vector<std::string> postgres = answers(Open());
  ASSERT_EQ(postgres.size(), sqlite.size());
  for (size_t i = 0; i < sqlite.size(); ++i) EXPECT_EQ(postgres[i], sqlite[i]) << "request " << i;
  // Equal answers could be equally wrong, so one is checked for the title it must contain.
  EXPECT_NE(sqlite[4].find("<TIT2>" + MelodyTitle(1) + "</TIT2>"), std::string::npos) << sqlite[4];
}

}  // namespace
}  // namespace klyra::test
