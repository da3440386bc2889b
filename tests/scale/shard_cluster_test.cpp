// A catalogue split in shards over several klyra-server processes on one
// SQLite file: merged answers against one node holding everything, a shard's
// node killed under load, a shard with no node left, an upload routed to
// its shard, and the internal requests refused to strangers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "protocol/request_documents.h"
#include "raw_http.h"
#include "server/catalogue/catalogue_store.h"
#include "server_process.h"
#include "support/temp_dir.h"
#include "synthesized_music.h"

namespace klyra::test {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kRate = 11025;
constexpr double kSongSeconds = 30.0;
constexpr uint32_t kSongs = 12;  // song ids 1 to 12, seeds 1 to 12
constexpr const char* kSecret = "a-secret-of-the-test-cluster";

// A port of 127.0.0.1 free now, for a node whose peers must know it before
// it starts.
uint16_t FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

// POST path with body from the loopback address source (such as
// "127.0.0.2"); the whole answer, empty on failure.
std::string PostFrom(const std::string& source, uint16_t port, const std::string& path,
                     const std::string& headers, const std::string& body) {
  const int connection = socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{5, 0};
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (bind(connection, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(connection, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(connection);
    return "";
  }
  const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  if (write(connection, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    close(connection);
    return "";
  }
  return ReadAll(connection);
}

std::string FormBody(const std::string& document) {
  std::string body = "request=";
  static const char* hex = "0123456789ABCDEF";
  for (const unsigned char c : document) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      body += static_cast<char>(c);
    } else {
      body += '%';
      body += hex[c >> 4];
      body += hex[c & 15];
    }
  }
  return body;
}

std::string BodyOf(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? "" : answer.substr(end + 4);
}

// The SDK's POST /klyra of document to the node at port; the answer document.
std::string Post(uint16_t port, const std::string& document) {
  const std::string body = FormBody(document);
  return BodyOf(Exchange(port,
                         "POST /klyra HTTP/1.0\r\nContent-Type: "
                         "application/x-www-form-urlencoded\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body));
}

std::string Element(const std::string& document, const std::string& name) {
  const size_t start = document.find("<" + name + ">");
  if (start == std::string::npos) return "";
  const size_t end = document.find("</" + name + ">", start);
  return document.substr(start + name.size() + 2, end - start - name.size() - 2);
}

std::string Get(uint16_t port, const std::string& path) {
  return BodyOf(Exchange(port, "GET " + path + " HTTP/1.0\r\n\r\n"));
}

// A query: an excerpt of song seed from offset seconds, with noise.
struct Query {
  uint32_t seed;
  double offset;
  double snrDb;
  int32_t maxResults;
};

std::vector<uint8_t> ExcerptRows(uint32_t seed, double offset, double snrDb, double seconds = 8.0) {
  const std::vector<int16_t> song = SynthMusic(kRate, kSongSeconds, seed);
  return FingerprintOf(Excerpt(song, static_cast<size_t>(offset * kRate),
                               static_cast<size_t>(seconds * kRate), snrDb, seed + 100),
                       kRate);
}

// The SDK's identification request, asking for maxResults matches (the SDK
// asks for 10).
std::string IdentifyDocument(const std::vector<uint8_t>& rows, int32_t maxResults = 10) {
  std::string document = BuildKlyraRequest("user", "shard-test", 1, 0, 0,
                                           {rows.data(), static_cast<int32_t>(rows.size())});
  const std::string bound = "<MAXRESULTS>10</MAXRESULTS>";
  document.replace(document.find(bound), bound.size(),
                   "<MAXRESULTS>" + std::to_string(maxResults) + "</MAXRESULTS>");
  return document;
}

std::string Title(uint32_t seed) { return "Song " + std::to_string(seed); }

// What command writes on stdout.
std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[1024];
  for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, read);
  pclose(pipe);
  return output;
}

class ShardClusterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One catalogue for every case, copied for each: song s is seed s.
    catalogueDir_ = new TempDir();
    std::unique_ptr<server::CatalogueStore> store =
        server::OpenSqliteStore(catalogueDir_->File("catalogue.db"));
    for (uint32_t seed = 1; seed <= kSongs; ++seed) {
      server::NewRecording recording;
      recording.song.title = Title(seed);
      recording.song.artist = "Synth";
      recording.song.durationMs = static_cast<int32_t>(kSongSeconds * 1000);
      recording.source = "test";
      recording.phases.push_back(FingerprintOf(SynthMusic(kRate, kSongSeconds, seed), kRate));
      store->AddRecording(recording);
    }
  }
  static void TearDownTestSuite() {
    delete catalogueDir_;
    catalogueDir_ = nullptr;
  }

  void SetUp() override {
    std::ifstream from(catalogueDir_->File("catalogue.db"), std::ios::binary);
    std::ofstream to(Db(), std::ios::binary);
    to << from.rdbuf();
    std::ofstream(dir_.File("secret")) << kSecret << "\n";
  }

  std::string Db() const { return dir_.File("catalogue.db"); }

  // Reserves a port for each node name, so that every node can be told of
  // the others before they start.
  void Plan(const std::map<std::string, std::string>& shardOf) {
    for (const auto& [name, shard] : shardOf) {
      ports_[name] = FreePort();
      shardOf_[name] = shard;
    }
  }

  // Starts the planned node name with every other planned node as a peer.
  ServerProcess& Start(const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"serve",
                                          "--db",
                                          Db(),
                                          "--threads",
                                          "3",
                                          "--health-ms",
                                          "100",
                                          "--sync-ms",
                                          "60000",
                                          "--shard",
                                          shardOf_[name],
                                          "--cluster-secret-file",
                                          dir_.File("secret"),
                                          "--open-uploads"};
    for (const auto& [other, port] : ports_) {
      if (other == name) continue;
      arguments.push_back("--peer");
      arguments.push_back(shardOf_[other] + "@127.0.0.1:" + std::to_string(port));
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    nodes_[name] = std::make_unique<ServerProcess>(arguments, dir_.File(name + ".log"), "127.0.0.1",
                                                   ports_[name]);
    return *nodes_[name];
  }

  // Waits until the node name sees every started peer ready.
  void WaitForPeers(const std::string& name) {
    std::string status;
    for (int attempt = 0; attempt < 100; ++attempt) {
      status = Get(ports_[name], "/readyz?format=json");
      size_t ready = 0;
      for (size_t at = status.find("\"ready\":true"); at != std::string::npos;
           at = status.find("\"ready\":true", at + 1)) {
        ++ready;
      }
      // The node's own readiness, and one per started peer.
      if (ready == nodes_.size()) return;
      std::this_thread::sleep_for(50ms);
    }
    FAIL() << name << " does not see its peers ready: " << status;
  }

  // The one node holding the whole catalogue, beside the cluster.
  uint16_t StartWholeNode() {
    whole_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"serve", "--db", Db(), "--threads", "2", "--sync-ms", "0",
                                 "--open-uploads"},
        dir_.File("whole.log"));
    return whole_->Port();
  }

  static double Metric(const std::string& metrics, const std::string& line) {
    const size_t at = metrics.find("\n" + line + " ");
    return at == std::string::npos ? -1 : std::stod(metrics.substr(at + line.size() + 2));
  }

  static TempDir* catalogueDir_;
  TempDir dir_;
  std::map<std::string, uint16_t> ports_;
  std::map<std::string, std::string> shardOf_;
  std::map<std::string, std::unique_ptr<ServerProcess>> nodes_;
  std::unique_ptr<ServerProcess> whole_;
};

TempDir* ShardClusterTest::catalogueDir_ = nullptr;

TEST_F(ShardClusterTest, MergedAnswersEqualThoseOfOneNodeHoldingEveryShard) {
  Plan({{"a", "0/3"}, {"b", "1/3"}, {"c", "2/3"}});
  for (const char* name : {"a", "b", "c"}) Start(name);
  for (const char* name : {"a", "b", "c"}) WaitForPeers(name);
  const uint16_t whole = StartWholeNode();

  // What an operator sees of node a.
  const std::string stats = CommandOutput(std::string(KLYRA_SERVER_BINARY) +
                                          " stats --node 127.0.0.1:" + std::to_string(ports_["a"]));
  EXPECT_NE(stats.find("ready:      yes"), std::string::npos) << stats;
  EXPECT_NE(stats.find("shards:     0/3 of 3"), std::string::npos) << stats;
  EXPECT_NE(stats.find("recordings: 4 in this node's matcher"), std::string::npos) << stats;
  EXPECT_NE(stats.find("peer:       2/3@127.0.0.1:" + std::to_string(ports_["c"]) + " ready"),
            std::string::npos)
      << stats;

  // Songs of every shard, clean and noisy, from their start, middle and
  // end; songs not in the catalogue; several results asked for.
  const std::vector<Query> queries = {
      {1, 3.3, 30, 1},  {2, 12.7, 10, 10}, {3, 20.1, 5, 1},   {4, 0.0, 20, 3},  {5, 15.5, 10, 1},
      {6, 21.0, 3, 10}, {7, 7.7, 15, 5},   {8, 1.2, 10, 1},   {9, 18.4, 10, 1}, {10, 9.9, 0, 10},
      {11, 5.0, 10, 1}, {12, 11.1, 8, 10}, {40, 5.0, 20, 10}, {41, 2.0, 10, 5},
  };
  // Where the whole node finds a match, every node of the cluster gives
  // the same answer document, byte for byte: best match, confidence,
  // position and the other places. Each shard refines its own best
  // candidates, so the cluster may find a match that the whole node's
  // candidate bound dropped: then only the right song, never another.
  size_t matched = 0;
  for (const Query& query : queries) {
    const std::string document =
        IdentifyDocument(ExcerptRows(query.seed, query.offset, query.snrDb), query.maxResults);
    const std::string expected = Post(whole, document);
    ASSERT_EQ(Element(expected, "CODE"), "0") << expected;
    const bool found = !Element(expected, "TIT2").empty();
    matched += found ? 1 : 0;
    for (const char* name : {"a", "b", "c"}) {
      const std::string answer = Post(ports_[name], document);
      if (found) {
        EXPECT_EQ(answer, expected)
            << "seed " << query.seed << " at " << query.offset << " s through " << name;
      } else {
        const std::string title = Element(answer, "TIT2");
        EXPECT_TRUE(title.empty() || title == Title(query.seed))
            << "seed " << query.seed << " through " << name << ": " << answer;
      }
    }
  }
  EXPECT_GE(matched, 10u) << "the queries should mostly match";

  // Verify reaches the song's shard from any node: song 5 is in shard 2.
  const std::vector<uint8_t> rows = ExcerptRows(5, 10.0, 10);
  const std::string verify = BuildVerifyRequest("user", "shard-test", 0, 0, "5-1",
                                                {rows.data(), static_cast<int32_t>(rows.size())});
  const std::string verified = Post(whole, verify);
  ASSERT_NE(Element(verified, "POSITION"), "-1") << verified;
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(Post(ports_[name], verify), verified) << name;
}

TEST_F(ShardClusterTest, KilledReplicaUnderLoadIsReplacedByItsShardsOtherNode) {
  Plan({{"front", "0/2"}, {"first", "1/2"}, {"second", "1/2"}});
  for (const char* name : {"front", "first", "second"}) Start(name);
  WaitForPeers("front");
  // Odd songs live in shard 1, on the replicas only.
  std::vector<std::string> documents;
  for (const uint32_t seed : {1u, 3u, 5u, 2u}) {
    documents.push_back(IdentifyDocument(ExcerptRows(seed, 6.0, 15)));
  }
  const std::vector<std::string> titles = {Title(1), Title(3), Title(5), Title(2)};

  std::atomic<bool> stop{false};
  std::atomic<int> answers{0};
  std::vector<std::string> failures[4];
  std::vector<std::thread> clients;
  for (int client = 0; client < 4; ++client) {
    clients.emplace_back([&, client] {
      for (size_t i = static_cast<size_t>(client); !stop; ++i) {
        const std::string answer = Post(ports_["front"], documents[i % documents.size()]);
        if (Element(answer, "TIT2") != titles[i % titles.size()]) {
          failures[client].push_back(answer.empty() ? "(no answer)" : answer);
        }
        ++answers;
      }
    });
  }
  std::this_thread::sleep_for(700ms);
  const int beforeKill = answers;
  nodes_["first"]->Kill();
  std::this_thread::sleep_for(1500ms);
  stop = true;
  for (std::thread& client : clients) client.join();

  EXPECT_GT(beforeKill, 8);
  EXPECT_GT(answers - beforeKill, 8) << "the load did not go on after the kill";
  for (const auto& list : failures) {
    EXPECT_TRUE(list.empty()) << list.size() << " wrong answers, first: " << list.front();
  }
  const std::string metrics = Get(ports_["front"], "/metrics");
  EXPECT_EQ(Metric(metrics, "klyra_shard_gaps_total{shard=\"1/2\"}"), 0) << metrics;
  EXPECT_NE(metrics.find("klyra_peer_ready{peer=\"1/2@127.0.0.1:" +
                         std::to_string(ports_["first"]) + "\"} 0"),
            std::string::npos)
      << metrics;
}

TEST_F(ShardClusterTest, ShardWithNoNodeLeftIsAnsweredFromTheRestWithinTheDeadline) {
  Plan({{"front", "0/2"}, {"other", "1/2"}});
  Start("front", {"--shard-deadline-ms", "300"});
  Start("other");
  WaitForPeers("front");
  const std::string even = IdentifyDocument(ExcerptRows(4, 6.0, 15));
  const std::string odd = IdentifyDocument(ExcerptRows(3, 6.0, 15));
  ASSERT_EQ(Element(Post(ports_["front"], odd), "TIT2"), Title(3));

  // Stopped, the node still holds its connections and answers nothing: the
  // deadline, not the connection, ends the wait.
  nodes_["other"]->Signal(SIGSTOP);
  for (const auto& [document, title] :
       std::vector<std::pair<std::string, std::string>>{{even, Title(4)}, {odd, ""}}) {
    const auto started = std::chrono::steady_clock::now();
    const std::string answer = Post(ports_["front"], document);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(Element(answer, "CODE"), "0") << answer;
    EXPECT_EQ(Element(answer, "TIT2"), title) << answer;
    EXPECT_LT(took, 1000ms);
  }
  nodes_["other"]->Signal(SIGCONT);

  const std::string metrics = Get(ports_["front"], "/metrics");
  EXPECT_GE(Metric(metrics, "klyra_shard_gaps_total{shard=\"1/2\"}"), 2) << metrics;
  EXPECT_EQ(Metric(metrics, "klyra_shard_gaps_total{shard=\"0/2\"}"), 0) << metrics;
  EXPECT_NE(nodes_["front"]->Log().find("shard 1/2: no node answered"), std::string::npos)
      << nodes_["front"]->Log();
}

TEST_F(ShardClusterTest, UploadIsIndexedByItsShardBeforeItsAnswer) {
  // Polling once a minute: only the notice can make the upload searchable.
  Plan({{"front", "0/2"}, {"owner", "1/2"}});
  Start("front");
  Start("owner");
  WaitForPeers("front");
  WaitForPeers("owner");
  // The next song ids are 13 (shard 1, the owner's) and 14 (shard 0).
  for (const uint32_t seed : {60u, 61u}) {
    const std::vector<uint8_t> rows = FingerprintOf(SynthMusic(kRate, kSongSeconds, seed), kRate);
    const std::string title = Title(seed);
    const UploadTags tags{title.c_str(), "Uploader", "Test", nullptr, nullptr, -1, -1};
    const std::string answer =
        Post(ports_["front"], BuildUploadRequest("user", "uploader", 30000, tags,
                                                 {rows.data(), static_cast<int32_t>(rows.size())}));
    ASSERT_EQ(Element(answer, "CODE"), "0") << answer;
    ASSERT_EQ(Element(answer, "SONGIDWCS"), seed == 60 ? "13-1" : "14-1") << answer;
    const std::string query = IdentifyDocument(ExcerptRows(seed, 9.0, 15));
    for (const char* name : {"front", "owner"}) {
      EXPECT_EQ(Element(Post(ports_[name], query), "TIT2"), Title(seed)) << name;
    }
  }
  EXPECT_EQ(Metric(Get(ports_["owner"], "/metrics"), "klyra_shard_recordings"), 7);
  EXPECT_EQ(Metric(Get(ports_["front"], "/metrics"), "klyra_shard_recordings"), 7);
}

TEST_F(ShardClusterTest, InternalRequestsFromStrangersAreRefused) {
  Plan({{"front", "0/2"}, {"other", "1/2"}});
  Start("front");
  const std::vector<uint8_t> rows = ExcerptRows(2, 4.0, 20);
  const std::string body = "identify 3\n" + std::string(rows.begin(), rows.end());
  const std::string secret = std::string("X-Klyra-Cluster-Secret: ") + kSecret + "\r\n";
  struct Case {
    const char* what;
    std::string source;
    std::string headers;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"no secret", "127.0.0.1", "", "403"},
      {"a wrong secret", "127.0.0.1", "X-Klyra-Cluster-Secret: a-secret-of-the-test-clustex\r\n",
       "403"},
      {"a prefix of the secret", "127.0.0.1", "X-Klyra-Cluster-Secret: a-secret\r\n", "403"},
      {"an address outside the peer list", "127.0.0.2", secret, "403"},
      {"a listed peer with the secret", "127.0.0.1", secret, "200"},
  };
  for (const Case& c : cases) {
    const std::string answer =
        PostFrom(c.source, ports_["front"], "/internal/candidates", c.headers, body);
    EXPECT_EQ(answer.substr(9, 3), c.status) << c.what << ":\n" << answer;
    if (std::string(c.status) == "200") {
      // Song 2 is the front's own: its line comes back.
      EXPECT_EQ(BodyOf(answer).substr(0, 4), "2 2 ") << answer;
    }
  }

  // A node in no cluster takes no internal request at all.
  const uint16_t whole = StartWholeNode();
  EXPECT_EQ(PostFrom("127.0.0.1", whole, "/internal/candidates", secret, body).substr(9, 3), "403");
  EXPECT_EQ(nodes_["front"]->Log().find(kSecret), std::string::npos) << "the secret was logged";
}

}  // namespace
}  // namespace klyra::test
