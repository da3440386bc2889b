// The redirector's operators' endpoints: the nodes it hands out and their
// health on the status page and in the metrics, and readiness that follows
// whether any node is healthy.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "raw_http.h"
#include "server_process.h"
#include "support/temp_dir.h"

namespace klyra::test {
namespace {

using namespace std::chrono_literals;

std::string Body(uint16_t port, const std::string& path) {
  const std::string answer = Exchange(port, "GET " + path + " HTTP/1.0\r\n\r\n");
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? "" : answer.substr(end + 4);
}

std::string StatusLine(uint16_t port, const std::string& path) {
  const std::string answer = Exchange(port, "GET " + path + " HTTP/1.0\r\n\r\n");
  return answer.substr(0, answer.find("\r\n"));
}

// The healthy flag of each node in the redirector's status.json, once it
// equals wanted (bounded wait); the last one seen otherwise.
std::vector<bool> WaitForHealth(uint16_t port, const std::vector<bool>& wanted) {
  std::vector<bool> healthy;
  for (int attempt = 0; attempt < 50; ++attempt) {
    healthy.clear();
    const nlohmann::json status = nlohmann::json::parse(Body(port, "/status.json"), nullptr, false);
    if (status.is_object()) {
      for (const nlohmann::json& node : status["nodes"]) healthy.push_back(node["healthy"]);
    }
    if (healthy == wanted) break;
    std::this_thread::sleep_for(100ms);
  }
  return healthy;
}

TEST(RedirectorStatusTest, ShowsEachNodesHealthAndIsReadyWhileOneIsHealthy) {
  const TempDir dir;
  auto node = std::make_unique<ServerProcess>(
      std::vector<std::string>{"serve", "--db", dir.File("catalogue.db"), "--create", "--quiet"},
      dir.File("node.log"));
  // Port 9 (discard) has no listener on loopback: a node that never answers.
  const ServerProcess redirector({"redirect", "--node", node->Address(), "--node", "127.0.0.1:9",
                                  "--health-ms", "100", "--quiet"},
                                 dir.File("redirector.log"));

  EXPECT_EQ(WaitForHealth(redirector.Port(), {true, false}), (std::vector<bool>{true, false}));
  const std::string metrics = Body(redirector.Port(), "/metrics");
  EXPECT_NE(metrics.find("klyra_node_healthy{node=\"" + node->Address() + "\"} 1\n"),
            std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("klyra_node_healthy{node=\"127.0.0.1:9\"} 0\n"), std::string::npos)
      << metrics;
  EXPECT_EQ(metrics.find("klyra_catalogue_songs"), std::string::npos) << "a redirector has none";
  EXPECT_EQ(StatusLine(redirector.Port(), "/readyz"), "HTTP/1.0 200 OK");
  const std::string page = Body(redirector.Port(), "/");
  EXPECT_NE(page.find("<h1>klyra-server redirector</h1>"), std::string::npos);
  EXPECT_NE(page.find("<td>127.0.0.1:9</td><td class=\"bad\">failing</td>"), std::string::npos)
      << page;

  node->Kill();
  EXPECT_EQ(WaitForHealth(redirector.Port(), {false, false}), (std::vector<bool>{false, false}));
  EXPECT_EQ(StatusLine(redirector.Port(), "/readyz"), "HTTP/1.0 503 Service Unavailable");
  EXPECT_EQ(Body(redirector.Port(), "/readyz"), "no healthy node\n");
  EXPECT_EQ(StatusLine(redirector.Port(), "/healthz"), "HTTP/1.0 200 OK");
}

}  // namespace
}  // namespace klyra::test
