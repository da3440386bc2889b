// The operators' endpoints over HTTP on a served catalogue: liveness and
// readiness with their reasons, the Prometheus exposition after a mix of
// requests, and the status page and its JSON with hostile catalogue texts.
#include "server/ops/status_endpoints.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "protocol/request_documents.h"
#include "server/catalogue/catalogue_follower.h"
#include "server/catalogue/client_key.h"
#include "server/ops/request_log.h"
#include "server_fixture.h"
#include "switchable_store.h"

namespace klyra::test {
namespace {

using Mode = SwitchableStore::Mode;
constexpr uint32_t kRate = 44100;
// The service's answers carry this longer text; the readiness page gives kLoadingIndex alone,
// followed by a line feed.
const std::string kLoadingReason = std::string(server::kLoadingIndex) + "; ask again shortly";

// A node as main wires it: the service, its records in memory, the
// counters and the endpoints behind one HTTP front.
class StatusEndpointsTest : public ::testing::Test {
 protected:
  // The endpoints are built before the handlers that call them, and the server starts last, when
  // everything its handlers reach through this exists. Port 0 lets the system choose a free port,
  // which the tests read back with Port().
  StatusEndpointsTest() {
    server::StatusSources sources;
    sources.catalogue = &catalogue_;
    sources.matcher = &matcher_;
    // Passed as a function, not a value, so a test that changes loaded_ changes what the endpoints
    // report from the next request on.
    sources.loaded = [this] { return loaded_.load(); };
    status_ = std::make_unique<server::StatusEndpoints>(sources, metrics_, recent_);
    server::HttpHandlers handlers;
    handlers.identify = [this](const std::string& body, server::ExchangeRecord& record) {
      // The flag is read for each request, so one running server can pass from loading to ready.
      // While it is false, the request goes to NotReadyAnswer and not to AnswerForm.
      if (!loaded_) return service_.NotReadyAnswer(body, record, kLoadingReason);
      return service_.AnswerForm(body, record);
    };
    handlers.redirect = [](const std::string&) { return std::string("127.0.0.1\n1"); };
    handlers.page = [this](const std::string& target) { return status_->Page(target); };
    // One finished record feeds the counters, the recent list and the log, which is why the tests
    // can compare what the three say about the same request.
    handlers.answered = [this](const server::ExchangeRecord& record) {
      metrics_.Count(record);
      recent_.Add(record);
      log_.Request(record);
    };
    http_ = std::make_unique<server::HttpServer>("127.0.0.1", 0, handlers);
    http_->Start(2);
  }
  // Stops the server before any member is destroyed, since its handlers use nearly all of them.
  ~StatusEndpointsTest() override { http_->Stop(); }

  struct Answer {
    int status = 0;
    std::string type;
    std::string body;
  };
  // Reads the raw answer by position: in "HTTP/1.0 200 OK" the status is the three characters from
  // offset 9, and the type begins 14 characters after the start of "Content-Type: ", that header's
  // own length.
  Answer Get(const std::string& target) {
    const std::string answer = Exchange(http_->Port(), "GET " + target + " HTTP/1.0\r\n\r\n");
    Answer parsed;
    parsed.status = std::stoi(answer.substr(9, 3));
    const size_t type = answer.find("Content-Type: ");
    parsed.type = answer.substr(type + 14, answer.find("\r\n", type) - type - 14);
    parsed.body = BodyOf(answer);
    return parsed;
  }

  // The seed stands for the song: the same seed here and in Identify makes the same music. The
  // 30000 is the length in milliseconds of the 30 seconds synthesised.
  std::string Upload(uint32_t seed, const std::string& title) {
    const std::vector<uint8_t> rows = FingerprintOf(SynthMusic(kRate, 30.0, seed), kRate);
    const UploadTags tags{title.c_str(), "Synth", "Test", nullptr, nullptr, -1, -1};
    return PostDocument(http_->Port(),
                        BuildUploadRequest("user", "uploader", 30000, tags,
                                           {rows.data(), static_cast<int32_t>(rows.size())}));
  }
  // Takes 8 seconds from second 5 of the seed's music, with noise. A seed that was never uploaded
  // gives the query without a match.
  std::string Identify(uint32_t seed, const char* clientId) {
    const std::vector<uint8_t> rows =
        FingerprintOf(Excerpt(SynthMusic(kRate, 30.0, seed), 5 * kRate, 8 * kRate, 20.0, 3), kRate);
    return PostDocument(http_->Port(),
                        BuildKlyraRequest("user", clientId, 1, 0, 0,
                                          {rows.data(), static_cast<int32_t>(rows.size())}));
  }

  TempDir dir_;
  // Members are built in the order they are declared, and each of these holds a reference to an
  // earlier one: store_ to sqlite_, catalogue_ to store_, service_ to catalogue_ and matcher_.
  // Moving one up would hand it an object not built yet.
  std::unique_ptr<server::CatalogueStore> sqlite_ =
      server::OpenSqliteStore(dir_.File("catalogue.db"));
  SwitchableStore store_{*sqlite_};
  server::ResidentCatalogue catalogue_{store_};
  server::Matcher matcher_;
  server::IdentificationService service_{catalogue_, matcher_, nullptr, nullptr, OpenUploadRules()};
  // Atomic because the test's thread writes it while the server's threads read it.
  std::atomic<bool> loaded_{true};
  server::ServerMetrics metrics_;
  server::RecentIdentifications recent_;
  std::ostringstream logLines_;
  // The debug level lets through the lines for health pings and status pages, which the loading
  // test looks for.
  server::RequestLog log_{server::LogLevel::kDebug, server::LogFormat::kText, logLines_};
  std::unique_ptr<server::StatusEndpoints> status_;
  std::unique_ptr<server::HttpServer> http_;
};

TEST_F(StatusEndpointsTest, ReadinessFollowsTheIndexAndTheCatalogueAndLivenessDoesNot) {
  struct Case {
    bool loaded;
    Mode store;
    int status;
    const char* reason;
  };
  // The rows are steps on one node and not independent cases. The last repeats the second to show
  // that readiness returns once the store is back after the outage.
  const Case cases[] = {
      {false, Mode::kUp, 503, "loading the index"},
      {true, Mode::kUp, 200, "ready"},
      {true, Mode::kDown, 503, "catalogue unreachable: connection to the catalogue lost"},
      {true, Mode::kUp, 200, "ready"},
  };
  for (const Case& c : cases) {
    loaded_ = c.loaded;
    store_.Switch(c.store);
    // A call that reaches the store, as the follower's polls do.
    try {
      // With the store down this throws StoreError, which is expected and dropped. The point is
      // that the catalogue has met the store's present state before /readyz is asked.
      catalogue_.ForEachRecordingAfter(0, 1, [](const server::RecordingFingerprints&) {});
    } catch (const server::StoreError&) {
    }
    const Answer ready = Get("/readyz");
    EXPECT_EQ(ready.status, c.status) << c.reason;
    // rfind with position 0 tests for a prefix, so the rest of the body, such as its line feed, is
    // left open.
    EXPECT_EQ(ready.body.rfind(c.reason, 0), 0u) << ready.body;
    EXPECT_EQ(ready.type, "text/plain; charset=utf-8");
    // Asked in every step, including those where /readyz gives 503, and the answer must stay the
    // same.
    const Answer alive = Get("/healthz");
    EXPECT_EQ(alive.status, 200);
    EXPECT_EQ(alive.body, "alive\n");
  }
}

// While the index loads, every service request gets the reason: in the
// status line (what the SDK reports), as CODE 11 (ask again) and TEXT, logged
// as not_ready at info, the redirectors' health pings at debug; the
// readiness page's 503 is its answer, not an internal error.
TEST_F(StatusEndpointsTest, LoadingWindowAnswersWithItsReasonAndLogsNoWarning) {
  loaded_ = false;
  // Nothing has been uploaded, and nothing needs to be: while loaded_ is false the query does not
  // get as far as matching.
  const std::vector<uint8_t> rows =
      FingerprintOf(Excerpt(SynthMusic(kRate, 30.0, 1), 5 * kRate, 8 * kRate, 20.0, 3), kRate);
  const struct {
    const char* what;
    std::string document;  // empty: GET /readyz
    const char* level;
    const char* logged;
  } cases[] = {
      {"a health ping", BuildPingRequest("klyra-health-check"), "debug",
       "method=ping outcome=not_ready"},
      {"an identification",
       BuildKlyraRequest("user", "cid-9", 1, 0, 0,
                         {rows.data(), static_cast<int32_t>(rows.size())}),
       "info", "method=identify outcome=not_ready"},
      {"a document that does not parse", "<nonsense", "info", "method=other outcome=not_ready"},
      {"the readiness page", "", "debug", "method=status outcome=not_ready"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so the line checked below cannot be left over from the case before.
    logLines_.str("");
    std::string answer;
    if (c.document.empty()) {
      answer = Exchange(http_->Port(), "GET /readyz HTTP/1.0\r\n\r\n");
      EXPECT_EQ(answer.rfind("HTTP/1.0 503 Service Unavailable\r\n", 0), 0u) << answer;
      EXPECT_EQ(BodyOf(answer), std::string(server::kLoadingIndex) + "\n");
    } else {
      const std::string body = FormBody(c.document);
      // Written out by hand so that the raw answer, status line included, is at hand: the reason
      // must stand there as well as in the document.
      answer = Exchange(http_->Port(), "POST /klyra HTTP/1.0\r\nContent-Length:" +
                                           std::to_string(body.size()) + "\r\n\r\n" + body);
      EXPECT_EQ(answer.rfind("HTTP/1.0 503 " + kLoadingReason + "\r\n", 0), 0u) << answer;
      EXPECT_EQ(ElementText(BodyOf(answer), "CODE"), "11");
      EXPECT_EQ(ElementText(BodyOf(answer), "TEXT"), kLoadingReason);
    }
    const std::string line = logLines_.str();
    EXPECT_NE(line.find(std::string(" ") + c.level + " request " + c.logged), std::string::npos)
        << line;
    EXPECT_EQ(line.find("internal_error"), std::string::npos) << line;
  }
  // The table sent a single ping, so its counter stands at exactly 1.
  const std::string metrics = Get("/metrics").body;
  EXPECT_NE(metrics.find("klyra_requests_total{method=\"ping\",outcome=\"not_ready\"} 1\n"),
            std::string::npos)
      << metrics;
}

TEST_F(StatusEndpointsTest, MetricsCountRequestsByOperationAndOutcomeInTheExpositionFormat) {
  ASSERT_EQ(ElementText(Upload(1, "First"), "CODE"), "0");
  EXPECT_EQ(ElementText(Identify(1, "a"), "TIT2"), "First");
  // Seed 2 was never uploaded. CODE is 0 here as well, so only the outcome label, no_match against
  // ok, tells the two identifications apart in the metrics.
  EXPECT_EQ(ElementText(Identify(2, "b"), "CODE"), "0");  // no match
  EXPECT_EQ(ElementText(PostDocument(http_->Port(), "<nonsense/>"), "CODE"), "2");
  EXPECT_EQ(Get("/nowhere").status, 404);

  const Answer metrics = Get("/metrics");
  EXPECT_EQ(metrics.type, "text/plain; version=0.0.4; charset=utf-8");
  // The line feed closing each sample pins the whole value: "} 1\n" does not match a count of 10.
  // The verify sample shows that a series is listed at 0 before its first request. Both
  // identifications fall in the +Inf bucket, which therefore equals the count.
  for (const char* sample : {
           "klyra_requests_total{method=\"identify\",outcome=\"ok\"} 1\n",
           "klyra_requests_total{method=\"identify\",outcome=\"no_match\"} 1\n",
           "klyra_requests_total{method=\"upload\",outcome=\"ok\"} 1\n",
           "klyra_requests_total{method=\"other\",outcome=\"bad_request\"} 1\n",
           "klyra_requests_total{method=\"other\",outcome=\"refused\"} 1\n",
           "klyra_requests_total{method=\"verify\",outcome=\"ok\"} 0\n",
           "klyra_request_duration_seconds_bucket{method=\"identify\",le=\"+Inf\"} 2\n",
           "klyra_request_duration_seconds_count{method=\"identify\"} 2\n",
           "klyra_uploads_total 1\n",
           "klyra_catalogue_songs 1\n",
           "klyra_catalogue_recordings 1\n",
           "klyra_catalogue_reachable 1\n",
           "klyra_database_errors_total 0\n",
           "klyra_index_loaded 1\n",
           "klyra_build_info{version=\"" KLYRA_VERSION "\"} 1\n",
       }) {
    EXPECT_NE(metrics.body.find(sample), std::string::npos) << sample << metrics.body;
  }
  // The process's figures, in the names Prometheus clients give them.
  const auto value = [&metrics](const std::string& name) {
    // The leading line feed skips the HELP and TYPE lines, where the name stands mid-line, and any
    // longer name ending in this one. A missing figure gives -1, which fails the lower bound
    // checked for each name below.
    const size_t at = metrics.body.find("\n" + name + " ");
    if (at == std::string::npos) return -1.0;
    return std::stod(metrics.body.substr(at + name.size() + 2));
  };
  const double now = static_cast<double>(std::time(nullptr));
  EXPECT_GE(value("process_cpu_seconds_total"), 0.0);
  EXPECT_GT(value("process_start_time_seconds"), now - 3600);
  // std::time drops the fraction of a second. A process started at 100.8 and asked at 100.9 would
  // see now as 100, hence the second of allowance.
  EXPECT_LE(value("process_start_time_seconds"), now + 1);
  EXPECT_GT(value("process_resident_memory_bytes"), 0.0);
  EXPECT_GE(value("process_virtual_memory_bytes"), value("process_resident_memory_bytes"));
  EXPECT_GE(value("process_open_fds"), 3.0);  // stdin, stdout, stderr at least
  EXPECT_GE(value("process_max_fds"), value("process_open_fds"));
  // Every line a comment or a sample; buckets never decrease.
  const std::regex line(
      R"((# (HELP|TYPE) [a-z_]+ .+)|([a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? [0-9.e+-]+))");
  std::istringstream lines(metrics.body);
  std::string text;
  uint64_t previous = 0;
  while (std::getline(lines, text)) {
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    // Each bucket counts everything up to its bound, so going down the list the number after the
    // last space can only stay or rise.
    if (text.rfind("klyra_request_duration_seconds_bucket{method=\"identify\"", 0) == 0) {
      const uint64_t count = std::stoull(text.substr(text.rfind(' ') + 1));
      EXPECT_GE(count, previous) << text;
      previous = count;
    }
  }
  // The format wants a line feed after the last line too, and getline above would not notice if it
  // were absent.
  EXPECT_EQ(metrics.body.back(), '\n');
}

TEST_F(StatusEndpointsTest, StatusPageEscapesCatalogueTextsAndItsJsonListsTheIdentification) {
  // Markup, quotes and an 8-bit byte (e acute in code page 1252).
  const std::string title = "<b>\"Tom & Jerry's\"</b> caf\xe9";
  ASSERT_EQ(ElementText(Upload(3, title), "CODE"), "0");
  ASSERT_EQ(ElementText(Identify(3, "<client>"), "CODE"), "0");

  const Answer page = Get("/");
  EXPECT_EQ(page.type, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("&lt;b&gt;&quot;Tom &amp; Jerry&#39;s&quot;&lt;/b&gt; caf\xef\xbf\xbd"),
            std::string::npos)
      << page.body;
  EXPECT_NE(page.body.find(server::ClientTag("<client>")), std::string::npos);
  // This also binds the page's own markup: a <b> in its template would fail here just as an
  // unescaped title would.
  EXPECT_EQ(page.body.find("<b>"), std::string::npos);
  EXPECT_EQ(page.body.find("<client>"), std::string::npos);
  EXPECT_NE(page.body.find("<span id=\"songs\">1</span>"), std::string::npos);
  EXPECT_EQ(page.body.find("src="), std::string::npos) << "the page loads nothing else";

  const Answer json = Get("/status.json");
  EXPECT_EQ(json.type, "application/json; charset=utf-8");
  const nlohmann::json status = nlohmann::json::parse(json.body);
  EXPECT_EQ(status["catalogue"]["songs"], 1);
  EXPECT_EQ(status["ready"], true);
  // The upload and the page request before this one leave no entry, so the list holds the
  // identification alone.
  ASSERT_EQ(status["recent"].size(), 1u);
  EXPECT_EQ(status["recent"][0]["client"], server::ClientTag("<client>"));
  // JSON carries the markup as it is, since escaping for HTML belongs to the page. Only the lone
  // byte e9 changes, to U+FFFD.
  EXPECT_EQ(status["recent"][0]["match"]["title"], "<b>\"Tom & Jerry's\"</b> caf\xef\xbf\xbd");
  EXPECT_GT(status["recent"][0]["match"]["confidence"].get<int>(), 50);
  EXPECT_GT(status["recent"][0]["latency_ms"].get<double>(), 0.0);
}

// A redirector holds no catalogue: its page and JSON show the nodes it
// hands out and no catalogue or index figures.
TEST(RedirectorStatusTest, ShowsTheNodesItFrontsAndNoCatalogue) {
  // Only nodes is set, and the missing catalogue and matcher are what this test is about. Pages
  // are asked of the object directly, with no HTTP server between.
  server::StatusSources sources;
  sources.nodes = [] {
    return std::vector<server::NodeStatus>{{"127.0.0.1:8091", true}, {"127.0.0.1:8092", false}};
  };
  server::ServerMetrics metrics;
  server::RecentIdentifications recent;
  const server::StatusEndpoints status(sources, metrics, recent);

  const std::optional<server::HttpPage> page = status.Page("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body.find("<h2>Catalogue</h2>"), std::string::npos) << page->body;
  EXPECT_EQ(page->body.find("id=\"songs\""), std::string::npos);
  EXPECT_NE(page->body.find("<section id=\"nodes-section\">"), std::string::npos);
  EXPECT_NE(page->body.find("127.0.0.1:8092"), std::string::npos);

  const std::optional<server::HttpPage> json = status.Page("/status.json");
  ASSERT_TRUE(json);
  const nlohmann::json parsed = nlohmann::json::parse(json->body);
  EXPECT_EQ(parsed["role"], "redirector");
  EXPECT_FALSE(parsed.contains("catalogue")) << json->body;
  EXPECT_FALSE(parsed.contains("index")) << json->body;
  // Asserted, not expected, because indexing a const JSON array past its end is undefined.
  ASSERT_EQ(parsed["nodes"].size(), 2u);
  EXPECT_EQ(parsed["nodes"][1]["healthy"], false);
}

// Client ids are uploaders' credentials: the pages anyone may read, the
// metrics and the log lines name a client by its tag only.
TEST_F(StatusEndpointsTest, NoPageMetricOrLogLineShowsAClientId) {
  const std::string secret = "a1855c7e631d5daf273b3cc98ad251cd237eabb0a14f25f8";
  ASSERT_EQ(ElementText(Upload(4, "Listed"), "CODE"), "0");
  server::ExchangeRecord record;
  const std::vector<uint8_t> rows =
      FingerprintOf(Excerpt(SynthMusic(kRate, 30.0, 4), 5 * kRate, 8 * kRate, 20.0, 3), kRate);
  service_.Answer(BuildKlyraRequest("user", secret.c_str(), 1, 0, 0,
                                    {rows.data(), static_cast<int32_t>(rows.size())}),
                  record);
  // The direct call to the service bypasses the answered handler, so its record is added by hand.
  // The request after it takes the usual way over HTTP.
  recent_.Add(record);
  ASSERT_EQ(ElementText(Identify(4, secret.c_str()), "TIT2"), "Listed");
  // The record itself already holds the tag, so whatever is built from it never receives the id.
  EXPECT_EQ(record.clientId, server::ClientTag(secret));
  std::ostringstream lines;
  server::RequestLog(server::LogLevel::kInfo, server::LogFormat::kText, lines).Request(record);
  server::RequestLog(server::LogLevel::kInfo, server::LogFormat::kJson, lines).Request(record);
  EXPECT_NE(lines.str().find(server::ClientTag(secret)), std::string::npos) << lines.str();
  for (const std::string& shown :
       {Get("/").body, Get("/status.json").body, Get("/metrics").body, lines.str()}) {
    // Looks for the first 16 characters only, so an id that was cut short on its way out is found
    // too.
    EXPECT_EQ(shown.find(secret.substr(0, 16)), std::string::npos) << shown.substr(0, 2000);
  }
  // The stored song is held to the same rule: Upload sends the client id "uploader", and the
  // catalogue has its tag.
  EXPECT_EQ(catalogue_.FindSong(1)->uploader, server::ClientTag("uploader"));
}

TEST(RecentIdentificationsTest, KeepsTheNewestIdentificationsOnly) {
  server::RecentIdentifications recent(3);
  for (int i = 0; i < 5; ++i) {
    server::ExchangeRecord record;
    // Record 2 is a ping and must not take a place. Of the identifications 0, 1, 3 and 4, a list
    // of three drops 0 and returns 1, 3, 4, oldest first; had the ping counted, the list would
    // begin at 2.
    record.operation = i == 2 ? server::Operation::kPing : server::Operation::kIdentify;
    record.clientId = std::to_string(i);
    recent.Add(record);
  }
  std::vector<std::string> clients;
  for (const server::RecentIdentification& entry : recent.Newest()) {
    clients.push_back(entry.clientId);
  }
  EXPECT_EQ(clients, (std::vector<std::string>{"1", "3", "4"}));
}

}  // namespace
}  // namespace klyra::test
