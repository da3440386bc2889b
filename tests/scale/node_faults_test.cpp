// Faults under load: nodes on one private PostgreSQL catalogue behind the
// redirector, driven by SDK host processes with their own client ids. A
// node killed mid-load, the database crashing mid-upload, and a node
// identifying songs it has never met while the database is stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "client_lines.h"
#include "melody.h"
#include "postgres_cluster.h"
#include "raw_http.h"
#include "server/catalogue/postgres_connection.h"
#include "server/cluster/redirector.h"
#include "server_process.h"
#include "support/temp_dir.h"

namespace klyra::test {
namespace {

using namespace std::chrono_literals;

constexpr int kNetworkError = 8;  // KLYRA_NETWORK_ERROR
constexpr int kServerError = 7;   // KLYRA_SERVER_ERROR
constexpr const char* kHealthMs = "300";
constexpr uint32_t kSeedSongs = 4;

class NodeFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { cluster_.CreateDatabase("catalogue"); }

  void StartNodes(int count) {
    std::vector<std::string> redirect = {"redirect", "--health-ms", kHealthMs};
    for (int i = 0; i < count; ++i) {
      nodes_.push_back(std::make_unique<ServerProcess>(
          std::vector<std::string>{"serve", "--db", cluster_.Uri("catalogue"), "--threads", "2",
                                   "--sync-ms", "100", "--quiet", "--open-uploads"},
          dir_.File("node" + std::to_string(i) + ".log")));
      redirect.push_back("--node");
      redirect.push_back(nodes_.back()->Address());
    }
    redirector_ = std::make_unique<ServerProcess>(redirect, dir_.File("redirector.log"));
  }

  ScaleClient Client(const std::string& address, const std::string& clientId, uint32_t firstSong,
                     uint32_t songs, const std::vector<std::string>& command) {
    return ScaleClient(address, clientId, firstSong, songs, command,
                       dir_.File(clientId + "-" + std::to_string(++clients_) + ".out"));
  }

  // Uploads the seed songs and waits until every node identifies them.
  void Seed() {
    for (const ClientLine& line :
         Client(redirector_->Address(), "seeder", 1, kSeedSongs, {"upload"}).Finish()) {
      ASSERT_EQ(line.code, 0) << line.error;
    }
    for (const auto& node : nodes_) ExpectIdentifies(node->Address(), 1, kSeedSongs, {});
  }

  // Every song among songs from firstSong on (all when wanted is empty, else
  // those in wanted) is identified through the server at address; nodes
  // pick up other nodes' recordings by polling, so this retries a while.
  void ExpectIdentifies(const std::string& address, uint32_t firstSong, uint32_t songs,
                        const std::set<uint32_t>& wanted) {
    std::vector<ClientLine> lines;
    for (int attempt = 0; attempt < 25; ++attempt) {
      lines = Client(address, "checker", firstSong, songs, {"identify", "--rounds", "1"}).Finish();
      if (AllFound(lines, wanted)) return;
      std::this_thread::sleep_for(200ms);
    }
    for (const ClientLine& line : lines) {
      if (wanted.empty() || wanted.count(line.seed) != 0) {
        EXPECT_EQ(line.title, MelodyTitle(line.seed)) << address << " code " << line.code;
      }
    }
  }

  static bool AllFound(const std::vector<ClientLine>& lines, const std::set<uint32_t>& wanted) {
    for (const ClientLine& line : lines) {
      if ((wanted.empty() || wanted.count(line.seed) != 0) &&
          (line.code != 0 || line.title != MelodyTitle(line.seed))) {
        return false;
      }
    }
    return !lines.empty();
  }

  // Client ids that the redirector hands to each node while all are healthy.
  std::vector<std::vector<std::string>> ClientIdsPerNode(size_t perNode) {
    std::vector<server::HostPort> servers;
    for (const auto& node : nodes_) servers.push_back(server::HostPort{"127.0.0.1", node->Port()});
    const server::Redirector redirector(servers);
    std::vector<std::vector<std::string>> ids(nodes_.size());
    for (int i = 0; std::any_of(ids.begin(), ids.end(),
                                [&](const auto& list) { return list.size() < perNode; });
         ++i) {
      const std::string id = "client-" + std::to_string(i);
      std::vector<std::string>& list = ids[redirector.Choose(id)];
      if (list.size() < perNode) list.push_back(id);
    }
    return ids;
  }

  // The seeds of the acknowledged uploads, each checked to be in the catalogue.
  std::set<uint32_t> ExpectStored(const std::vector<ClientLine>& uploads) {
    server::PgConnection database(cluster_.Uri("catalogue"));
    std::set<uint32_t> acknowledged;
    for (const ClientLine& line : uploads) {
      if (line.code != 0) continue;
      acknowledged.insert(line.seed);
      const server::PgResult found =
          database.Exec("SELECT COUNT(*) FROM songs WHERE title = $1",
                        server::PgParams().Add(std::optional<std::string>(MelodyTitle(line.seed))));
      EXPECT_EQ(found.Int(0, 0), 1) << "acknowledged upload " << line.seed << " is missing";
    }
    return acknowledged;
  }

  // GET path of the server at port: the status line and the body.
  static std::pair<std::string, std::string> Get(uint16_t port, const std::string& path) {
    const std::string answer =
        Exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const size_t end = answer.find("\r\n\r\n");
    return {answer.substr(0, answer.find("\r\n")),
            end == std::string::npos ? "" : answer.substr(end + 4)};
  }

  // Waits until the node at port has loaded recordings recordings.
  static void WaitForRecordings(uint16_t port, int recordings) {
    const std::string wanted = "\nklyra_catalogue_recordings " + std::to_string(recordings) + "\n";
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (Get(port, "/metrics").second.find(wanted) != std::string::npos) return;
      std::this_thread::sleep_for(100ms);
    }
    FAIL() << "the node did not load " << recordings << " recordings:\n"
           << Get(port, "/metrics").second;
  }

  TempDir dir_;
  PostgresCluster cluster_;
  std::vector<std::unique_ptr<ServerProcess>> nodes_;
  std::unique_ptr<ServerProcess> redirector_;
  int clients_ = 0;
};

TEST_F(NodeFaultsTest, KilledNodeFailsOnlyItsClientsWithNetworkErrorsAndLosesNoUpload) {
  StartNodes(3);
  Seed();
  // Per node two identifying clients and, on the victim, the uploader.
  std::vector<std::vector<std::string>> ids = ClientIdsPerNode(3);
  for (size_t node = 0; node < ids.size(); ++node) {
    for (const std::string& id : ids[node]) {
      ASSERT_EQ(RedirectTarget(redirector_->Port(), id), nodes_[node]->Address()) << id;
    }
  }
  constexpr size_t kVictim = 1;
  const std::string uploaderId = ids[kVictim].back();
  for (std::vector<std::string>& list : ids) list.pop_back();

  std::map<std::string, size_t> nodeOf;
  std::vector<std::pair<std::string, ScaleClient>> identifiers;
  for (size_t node = 0; node < ids.size(); ++node) {
    for (const std::string& id : ids[node]) {
      nodeOf[id] = node;
      identifiers.emplace_back(
          id, Client(redirector_->Address(), id, 1, kSeedSongs, {"identify", "--seconds", "4"}));
    }
  }
  ScaleClient uploader =
      Client(redirector_->Address(), uploaderId, 100, 16, {"upload", "--pause-ms", "150"});
  std::this_thread::sleep_for(1500ms);
  nodes_[kVictim]->Kill();
  const long long killed = SteadyMs();

  size_t networkErrors = 0;
  for (auto& [id, client] : identifiers) {
    const std::vector<ClientLine> lines = client.Finish();
    ASSERT_FALSE(lines.empty()) << id;
    size_t successesAfterKill = 0;
    for (const ClientLine& line : lines) {
      if (line.code == 0) {
        EXPECT_EQ(line.title, MelodyTitle(line.seed)) << id;
        successesAfterKill += line.ms > killed ? 1 : 0;
        continue;
      }
      // Only the victim's clients fail, with the network error, and only
      // until the redirector has seen the failed health check.
      EXPECT_EQ(nodeOf[id], kVictim) << id << ": " << line.code << " " << line.error;
      EXPECT_EQ(line.code, kNetworkError) << id << ": " << line.error;
      EXPECT_FALSE(line.error.empty()) << id;
      EXPECT_LT(line.ms, killed + 3000) << id << " still failing: " << line.error;
      ++networkErrors;
    }
    EXPECT_GT(successesAfterKill, 0u) << id << " did not go on after the kill";
    EXPECT_EQ(lines.back().code, 0) << id << " ends failing: " << lines.back().error;
  }
  EXPECT_GT(networkErrors, 0u) << "no client met the killed node";

  const std::vector<ClientLine> uploads = uploader.Finish();
  for (const ClientLine& line : uploads) {
    if (line.code != 0) {
      EXPECT_EQ(line.code, kNetworkError) << line.error;
    }
  }
  for (const std::string& id : {ids[kVictim][0], ids[kVictim][1], uploaderId}) {
    const std::string target = RedirectTarget(redirector_->Port(), id);
    EXPECT_NE(target, nodes_[kVictim]->Address()) << id << " still sent to the killed node";
    EXPECT_TRUE(target == nodes_[0]->Address() || target == nodes_[2]->Address()) << target;
  }
  const std::set<uint32_t> acknowledged = ExpectStored(uploads);
  EXPECT_GT(acknowledged.size(), uploads.size() / 2);
  for (const size_t node : {size_t{0}, size_t{2}}) {
    ExpectIdentifies(nodes_[node]->Address(), 100, 16, acknowledged);
  }
}

TEST_F(NodeFaultsTest, DatabaseCrashLosesNoAcknowledgedUploadAndIdentificationGoesOn) {
  StartNodes(2);
  Seed();
  const std::vector<std::vector<std::string>> ids = ClientIdsPerNode(1);
  ScaleClient first =
      Client(redirector_->Address(), ids[0][0], 200, 20, {"upload", "--pause-ms", "120"});
  ScaleClient second =
      Client(redirector_->Address(), ids[1][0], 300, 20, {"upload", "--pause-ms", "120"});
  ScaleClient identifier = Client(redirector_->Address(), ids[0][0] + "-identify", 1, kSeedSongs,
                                  {"identify", "--seconds", "4"});
  std::this_thread::sleep_for(1000ms);
  cluster_.Crash();
  std::this_thread::sleep_for(500ms);
  cluster_.Start();
  const long long restarted = SteadyMs();

  // The matcher lives in the nodes and songs are cached there: the outage
  // does not reach identification.
  for (const ClientLine& line : identifier.Finish()) {
    EXPECT_EQ(line.code, 0) << line.error;
    EXPECT_EQ(line.title, MelodyTitle(line.seed));
  }
  for (ScaleClient* uploader : {&first, &second}) {
    const std::vector<ClientLine> uploads = uploader->Finish();
    size_t acknowledgedAfterRestart = 0;
    for (const ClientLine& line : uploads) {
      // Refused by the service while the database is away, never lost silently.
      if (line.code != 0) {
        EXPECT_EQ(line.code, kServerError) << line.error;
      }
      if (line.code == 0 && line.ms > restarted) ++acknowledgedAfterRestart;
    }
    EXPECT_GT(acknowledgedAfterRestart, 0u) << "uploads did not resume after the restart";
    const std::set<uint32_t> acknowledged = ExpectStored(uploads);
    const uint32_t firstSong = uploads.front().seed;
    for (const auto& node : nodes_) ExpectIdentifies(node->Address(), firstSong, 20, acknowledged);
  }
}

TEST_F(NodeFaultsTest, NodeIdentifiesSongsItNeverMetWhileTheDatabaseIsStopped) {
  StartNodes(1);
  for (const ClientLine& line : Client(nodes_[0]->Address(), "early", 1, 4, {"upload"}).Finish()) {
    ASSERT_EQ(line.code, 0) << line.error;
  }
  // A node that loads those at its start and the next ones by polling, and
  // has neither identified nor uploaded any of them.
  const ServerProcess fresh({"serve", "--db", cluster_.Uri("catalogue"), "--threads", "2",
                             "--sync-ms", "100", "--quiet", "--open-uploads"},
                            dir_.File("fresh.log"));
  for (const ClientLine& line : Client(nodes_[0]->Address(), "late", 5, 4, {"upload"}).Finish()) {
    ASSERT_EQ(line.code, 0) << line.error;
  }
  WaitForRecordings(fresh.Port(), 8);
  EXPECT_EQ(Get(fresh.Port(), "/readyz").first, "HTTP/1.1 200 OK");

  cluster_.Stop();
  const std::vector<ClientLine> lines =
      Client(fresh.Address(), "outage", 1, 8, {"identify", "--rounds", "1"}).Finish();
  ASSERT_EQ(lines.size(), 8u);
  for (const ClientLine& line : lines) {
    EXPECT_EQ(line.code, 0) << "song " << line.seed << ": " << line.error;
    EXPECT_EQ(line.title, MelodyTitle(line.seed));
  }
  const auto [status, reason] = Get(fresh.Port(), "/readyz");
  EXPECT_EQ(status, "HTTP/1.1 503 Service Unavailable");
  EXPECT_NE(reason.find("catalogue unreachable"), std::string::npos) << reason;
  EXPECT_EQ(Get(fresh.Port(), "/healthz").first, "HTTP/1.1 200 OK");

  cluster_.Start();
  for (const ClientLine& line : Client(fresh.Address(), "after", 9, 1, {"upload"}).Finish()) {
    EXPECT_EQ(line.code, 0) << line.error;
  }
  EXPECT_EQ(Get(fresh.Port(), "/readyz").first, "HTTP/1.1 200 OK");
}

}  // namespace
}  // namespace klyra::test
