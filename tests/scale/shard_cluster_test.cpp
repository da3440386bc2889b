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
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "postgres_cluster.h"
#include "protocol/request_documents.h"
#include "raw_http.h"
#include "server/catalogue/catalogue_store.h"
#include "server/cluster/cluster_secret.h"
#include "server/cluster/request_signature.h"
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

// A query: an excerpt of song seed from offset seconds, with noise, played
// gainDb louder.
struct Query {
  uint32_t seed;
  double offset;
  double snrDb;
  int32_t maxResults;
  double gainDb = 0.0;
};

std::vector<uint8_t> ExcerptRows(uint32_t seed, double offset, double snrDb, double seconds = 8.0,
                                 double gainDb = 0.0) {
  const std::vector<int16_t> song = SynthMusic(kRate, kSongSeconds, seed);
  std::vector<int16_t> excerpt = Excerpt(song, static_cast<size_t>(offset * kRate),
                                         static_cast<size_t>(seconds * kRate), snrDb, seed + 100);
  const double gain = std::pow(10.0, gainDb / 20.0);
  for (int16_t& sample : excerpt) sample = static_cast<int16_t>(std::lround(sample * gain));
  return FingerprintOf(excerpt, kRate);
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
    for (uint32_t seed = 1; seed <= kSongs; ++seed) store->AddRecording(SongRecording(seed));
  }
  static void TearDownTestSuite() {
    delete catalogueDir_;
    catalogueDir_ = nullptr;
  }

  static server::NewRecording SongRecording(uint32_t seed) {
    server::NewRecording recording;
    recording.song.title = Title(seed);
    recording.song.artist = "Synth";
    recording.song.durationMs = static_cast<int32_t>(kSongSeconds * 1000);
    recording.source = "test";
    recording.phases.push_back(FingerprintOf(SynthMusic(kRate, kSongSeconds, seed), kRate));
    return recording;
  }

  void SetUp() override {
    std::ifstream from(catalogueDir_->File("catalogue.db"), std::ios::binary);
    std::ofstream to(dir_.File("catalogue.db"), std::ios::binary);
    to << from.rdbuf();
    std::ofstream(dir_.File("secret")) << kSecret << "\n";
    db_ = dir_.File("catalogue.db");
  }

  // The nodes' catalogue: a copy of the suite's SQLite file, or the
  // PostgreSQL database of a membership case.
  const std::string& Db() const { return db_; }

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
      // On PostgreSQL the nodes find each other in the member table.
      if (other == name || !peerLists_) continue;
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
  std::string db_;
  bool peerLists_ = true;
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
  // end; songs not in the catalogue, clean and noisy; quiet excerpts (40
  // and 50 dB down); several results asked for.
  const std::vector<Query> queries = {
      {1, 3.3, 30, 1},      {2, 12.7, 10, 10},      {3, 20.1, 5, 1},        {4, 0.0, 20, 3},
      {5, 15.5, 10, 1},     {6, 21.0, 3, 10},       {7, 7.7, 15, 5},        {8, 1.2, 10, 1},
      {9, 18.4, 10, 1},     {10, 9.9, 0, 10},       {11, 5.0, 10, 1},       {12, 11.1, 8, 10},
      {40, 5.0, 20, 10},    {41, 2.0, 10, 5},       {42, 12.0, 3, 10},      {43, 7.0, 40, 1},
      {2, 6.0, 40, 3, -40}, {9, 14.0, 20, 10, -50}, {44, 3.0, 40, 10, -40},
  };
  // Every node of the cluster gives the whole node's answer document, byte
  // for byte, whether it found a match or not: best match, confidence,
  // position and the other places.
  size_t matched = 0;
  for (const Query& query : queries) {
    const std::string document = IdentifyDocument(
        ExcerptRows(query.seed, query.offset, query.snrDb, 8.0, query.gainDb), query.maxResults);
    const std::string expected = Post(whole, document);
    ASSERT_EQ(Element(expected, "CODE"), "0") << expected;
    matched += Element(expected, "TIT2").empty() ? 0 : 1;
    for (const char* name : {"a", "b", "c"}) {
      EXPECT_EQ(Post(ports_[name], document), expected)
          << "seed " << query.seed << " at " << query.offset << " s through " << name;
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
  const server::ClusterSecret secret(kSecret);
  const server::ClusterSecret otherSecret("a-secret-of-the-test-clustex");
  const auto signedBy = [&body](const server::ClusterSecret& key) {
    std::string headers;
    for (const auto& [name, value] :
         server::RequestSignature(key).Sign("POST", "/internal/candidates", body)) {
      headers += name + ": " + value + "\r\n";
    }
    return headers;
  };
  const std::string genuine = signedBy(secret);
  struct Case {
    const char* what;
    std::string source;
    std::string headers;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"no signature", "127.0.0.1", "", "403"},
      {"the secret itself in a header", "127.0.0.1",
       std::string("X-Klyra-Cluster-Secret: ") + kSecret + "\r\n", "403"},
      {"signed with another secret", "127.0.0.1", signedBy(otherSecret), "403"},
      {"an address outside the peer list", "127.0.0.2", signedBy(secret), "403"},
      {"a listed peer's signed request", "127.0.0.1", genuine, "200"},
      {"the same request replayed", "127.0.0.1", genuine, "403"},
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
  EXPECT_EQ(
      PostFrom("127.0.0.1", whole, "/internal/candidates", signedBy(secret), body).substr(9, 3),
      "403");
  EXPECT_EQ(nodes_["front"]->Log().find(kSecret), std::string::npos) << "the secret was logged";
}

TEST_F(ShardClusterTest, SplitFromTwoToFourShardsServesEverySongFromTheOldSegments) {
  // Two shards build their segments beside the catalogue file, then die.
  Plan({{"a", "0/2"}, {"b", "1/2"}});
  Start("a");
  Start("b");
  WaitForPeers("a");
  nodes_.clear();
  ports_.clear();
  shardOf_.clear();

  const std::string tool = std::string(KLYRA_SERVER_BINARY) + " split-index --db " + Db();
  for (const char* shard : {"0/2", "1/2"}) {
    const std::string output = CommandOutput(tool + " --shard " + shard + " 2>&1");
    EXPECT_NE(output.find("split "), std::string::npos) << output;
  }
  const std::string again = CommandOutput(tool + " --shard 0/2 2>&1");
  EXPECT_NE(again.find("is not empty"), std::string::npos) << "split twice into one folder";

  Plan({{"c0", "0/4"}, {"c1", "1/4"}, {"c2", "2/4"}, {"c3", "3/4"}});
  for (const char* name : {"c0", "c1", "c2", "c3"}) Start(name);
  for (const char* name : {"c0", "c1", "c2", "c3"}) {
    // Everything from the split segments (three songs of two indexed
    // phases each), nothing read from the catalogue.
    EXPECT_NE(nodes_[name]->Log().find("6 fingerprint arrays (0 recordings indexed now"),
              std::string::npos)
        << nodes_[name]->Log();
  }
  WaitForPeers("c0");
  for (uint32_t seed = 1; seed <= kSongs; ++seed) {
    const std::string answer = Post(ports_["c0"], IdentifyDocument(ExcerptRows(seed, 7.0, 15)));
    EXPECT_EQ(Element(answer, "TIT2"), Title(seed)) << answer;
  }
}

// The same cluster on PostgreSQL, its nodes started without peer lists:
// they find each other in the catalogue's member table.
class ClusterMembershipTest : public ShardClusterTest {
 protected:
  void SetUp() override {
    ShardClusterTest::SetUp();
    postgres_ = std::make_unique<PostgresCluster>();
    postgres_->CreateDatabase("catalogue");
    db_ = postgres_->Uri("catalogue");
    std::unique_ptr<server::CatalogueStore> store = server::OpenPostgresStore(db_);
    for (uint32_t seed = 1; seed <= kSongs; ++seed) store->AddRecording(SongRecording(seed));
    peerLists_ = false;
  }

  ServerProcess& StartMember(const std::string& name) {
    return Start(name, {"--lease-ms", "1500"});
  }

  // The lines of stats --cluster.
  std::string ClusterStats() const {
    return CommandOutput(std::string(KLYRA_SERVER_BINARY) + " stats --cluster --db '" + db_ + "'");
  }

  std::string MemberLine(const std::string& name, const std::string& state) {
    return "member:     127.0.0.1:" + std::to_string(ports_[name]) + " shards " + shardOf_[name] +
           " " + state;
  }

  // Waits up to limit until stats --cluster holds (or, with present false,
  // lacks) text; returns how long it took, or fails.
  std::chrono::milliseconds WaitForStats(const std::string& text, bool present,
                                         std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    std::string stats;
    while (std::chrono::steady_clock::now() - start < limit) {
      stats = ClusterStats();
      if ((stats.find(text) != std::string::npos) == present) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
      }
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << (present ? "never listed: " : "still listed: ") << text << "\n" << stats;
    return limit;
  }

  std::unique_ptr<PostgresCluster> postgres_;
};

TEST_F(ClusterMembershipTest, MembersAppearAreAskedAndLapseWithTheirLeases) {
  Plan({{"front", "0/2"}, {"first", "1/2"}, {"second", "1/2"}});
  StartMember("front");
  StartMember("first");
  WaitForPeers("front");
  WaitForStats(MemberLine("first", "ready"), true, 5s);
  // Song 1 is shard 1's: found through the front by asking a member.
  const std::string query = IdentifyDocument(ExcerptRows(1, 6.0, 15));
  EXPECT_EQ(Element(Post(ports_["front"], query), "TIT2"), Title(1));

  // A replica is one more node started: the front asks it without a restart.
  StartMember("second");
  WaitForPeers("front");
  const std::string listed = ClusterStats();
  for (const char* name : {"front", "first", "second"}) {
    EXPECT_NE(listed.find(MemberLine(name, "ready")), std::string::npos) << listed;
  }

  // A killed member keeps its row until the lease lapses; meanwhile and
  // after, its shard is answered by the replica.
  nodes_["first"]->Kill();
  const auto killed = std::chrono::steady_clock::now();
  size_t answered = 0;
  while (std::chrono::steady_clock::now() - killed < 2500ms) {
    EXPECT_EQ(Element(Post(ports_["front"], query), "TIT2"), Title(1));
    ++answered;
  }
  EXPECT_GT(answered, 3u);
  WaitForStats(MemberLine("first", "lapsed"), true, 2s);
  const std::string seen = Get(ports_["front"], "/readyz?format=json");
  EXPECT_EQ(seen.find("127.0.0.1:" + std::to_string(ports_["first"])), std::string::npos) << seen;
  EXPECT_NE(seen.find("127.0.0.1:" + std::to_string(ports_["second"])), std::string::npos) << seen;

  // A node that stops leaves the table at once; its shard is then a gap.
  nodes_["second"]->Signal(SIGTERM);
  WaitForStats(MemberLine("second", ""), false, 2s);
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (Get(ports_["front"], "/readyz?format=json").find(std::to_string(ports_["second"])) ==
        std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  const std::string answer = Post(ports_["front"], query);
  EXPECT_EQ(Element(answer, "CODE"), "0") << answer;
  EXPECT_EQ(Element(answer, "TIT2"), "") << answer;
}

TEST_F(ClusterMembershipTest, ChangesReachTheOtherNodesThroughTheDatabase) {
  // Polling once a minute (as Start does): only the catalogue's
  // notifications can bring the changes within the waits below.
  Plan({{"front", "0/2"}, {"owner", "1/2"}});
  for (const char* name : {"front", "owner"}) StartMember(name);
  WaitForPeers("front");
  WaitForPeers("owner");
  // Waits up to 3 s until every node answers query with title.
  const auto expectEverywhere = [&](const std::string& query, const std::string& title,
                                    const char* what) {
    for (const char* name : {"front", "owner"}) {
      std::string answer;
      const auto start = std::chrono::steady_clock::now();
      do {
        answer = Post(ports_[name], query);
        if (Element(answer, "TIT2") == title) break;
        std::this_thread::sleep_for(20ms);
      } while (std::chrono::steady_clock::now() - start < 3s);
      EXPECT_EQ(Element(answer, "TIT2"), title) << what << " through " << name << ": " << answer;
    }
  };

  // An upload taken by the front; song 13 is the owner's (shard 1).
  const std::vector<uint8_t> rows = FingerprintOf(SynthMusic(kRate, kSongSeconds, 60), kRate);
  const UploadTags tags{"Uploaded", "Uploader", "Test", nullptr, nullptr, -1, -1};
  const std::string uploaded =
      Post(ports_["front"], BuildUploadRequest("user", "uploader", 30000, tags,
                                               {rows.data(), static_cast<int32_t>(rows.size())}));
  ASSERT_EQ(Element(uploaded, "SONGIDWCS"), "13-1") << uploaded;
  expectEverywhere(IdentifyDocument(ExcerptRows(60, 9.0, 15)), "Uploaded", "the upload");

  // A retag and a removal made on the database by the commands, beside
  // the running nodes: songs 1 and 3 live in the owner's shard.
  const std::string tool = std::string(KLYRA_SERVER_BINARY);
  const std::string retaggedQuery = IdentifyDocument(ExcerptRows(1, 6.0, 15));
  expectEverywhere(retaggedQuery, Title(1), "song 1 before its retag");
  CommandOutput(tool + " retag 1 --title Renamed --db '" + db_ + "'");
  expectEverywhere(retaggedQuery, "Renamed", "the retag");
  const std::string removedQuery = IdentifyDocument(ExcerptRows(3, 6.0, 15));
  expectEverywhere(removedQuery, Title(3), "song 3 before its removal");
  CommandOutput(tool + " remove 3 --db '" + db_ + "'");
  expectEverywhere(removedQuery, "", "the removal");
  // Song 2 (the front's shard) is untouched.
  expectEverywhere(IdentifyDocument(ExcerptRows(2, 6.0, 15)), Title(2), "an unchanged song");
}

}  // namespace
}  // namespace klyra::test
