// How the redirector spreads client ids over servers, and the health checks
// that take a failing server out of the spread.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "server/cluster/node_health.h"
#include "server/cluster/redirector.h"
#include "server/http/http_server.h"
#include "server/service/service_answer.h"

namespace klyra::test {
namespace {

using namespace std::chrono_literals;
using server::HostPort;
using server::Redirector;

// Large enough that the shares below can be tested as percentages: with three servers an even
// share is 1000 clients.
constexpr int kClients = 3000;

std::vector<HostPort> Servers(int count) {
  std::vector<HostPort> servers;
  for (int i = 0; i < count; ++i) {
    servers.push_back(HostPort{"10.0.0." + std::to_string(i + 1), static_cast<uint16_t>(8090)});
  }
  return servers;
}

std::string ClientId(int i) { return "client-" + std::to_string(i); }

// The host each client id is sent to.
std::vector<std::string> Assignment(const Redirector& redirector) {
  std::vector<std::string> hosts;
  for (int i = 0; i < kClients; ++i) {
    const std::string body = redirector.AnswerBody(ClientId(i));
    // The answer is host, line feed, port; the part before the line feed is the host.
    hosts.push_back(body.substr(0, body.find('\n')));
  }
  return hosts;
}

std::map<std::string, int> Counts(const std::vector<std::string>& hosts) {
  std::map<std::string, int> counts;
  for (const std::string& host : hosts) ++counts[host];
  return counts;
}

TEST(RedirectorTest, AnswersHostLineFeedPortAndKeepsEachClientOnOneServer) {
  const Redirector redirector(Servers(3));
  const std::string body = redirector.AnswerBody("abc");
  EXPECT_EQ(body.substr(body.find('\n')), "\n8090");
  EXPECT_EQ(redirector.AnswerBody("abc"), body);
  // The choice depends on the servers, not on the order they were given in.
  std::vector<HostPort> reversed = Servers(3);
  std::reverse(reversed.begin(), reversed.end());
  // Compares the hosts of the 3000 ids one by one, so a choice by position in the list would show
  // up here.
  EXPECT_EQ(Assignment(Redirector(reversed)), Assignment(redirector));
}

TEST(RedirectorTest, SpreadsClientsEvenly) {
  for (const auto& [host, count] : Counts(Assignment(Redirector(Servers(3))))) {
    // The bounds are 840 and 1170 around the even share of 1000. A host without clients would be
    // missing from the map, but the other two would then share 3000 and one of them would break
    // the upper bound.
    EXPECT_GT(count, kClients * 28 / 100) << host;
    EXPECT_LT(count, kClients * 39 / 100) << host;
  }
}

TEST(RedirectorTest, UnusableServersClientsSpreadOverTheOthersAndNoOtherClientMoves) {
  const std::vector<std::string> before = Assignment(Redirector(Servers(3)));
  const std::string down = Servers(3)[1].host;
  const std::vector<std::string> after =
      Assignment(Redirector(Servers(3), [](size_t index) { return index != 1; }));
  std::map<std::string, int> moved;
  for (int i = 0; i < kClients; ++i) {
    EXPECT_NE(after[i], down);
    if (before[i] != down) {
      EXPECT_EQ(after[i], before[i]) << ClientId(i);
    } else {
      // Counts where the clients of the unusable server went, by their new host.
      ++moved[after[i]];
    }
  }
  ASSERT_EQ(moved.size(), 2u);
  // About 1000 clients have to move, and both remaining servers must take more than 1000 * 35 /
  // 100 = 350 of them, so that one server does not inherit nearly the whole load.
  for (const auto& [host, count] : moved) EXPECT_GT(count, kClients / 3 * 35 / 100) << host;
}

TEST(RedirectorTest, AddedServerTakesItsShareFromEveryOtherAndNothingElseMoves) {
  const std::vector<std::string> before = Assignment(Redirector(Servers(3)));
  const std::vector<std::string> after = Assignment(Redirector(Servers(4)));
  const std::string added = Servers(4)[3].host;
  int moved = 0;
  for (int i = 0; i < kClients; ++i) {
    if (after[i] == before[i]) continue;
    // A client may change its host only to go to the new server; a move between two old ones would
    // be needless.
    EXPECT_EQ(after[i], added) << ClientId(i) << " moved between old servers";
    ++moved;
  }
  // With four servers the new one's even share is 3000 / 4 = 750; between 600 and 900 is accepted.
  EXPECT_GT(moved, kClients * 20 / 100);
  EXPECT_LT(moved, kClients * 30 / 100);
}

TEST(RedirectorTest, WithNoUsableServerNamesTheClientsOwnOne) {
  // When the predicate refuses every server, the answer must be the same as without a predicate,
  // rather than empty.
  EXPECT_EQ(Assignment(Redirector(Servers(3), [](size_t) { return false; })),
            Assignment(Redirector(Servers(3))));
}

// A port on 127.0.0.1 that accepts connections (into the backlog) and never
// answers.
class SilentListener {
 public:
  SilentListener() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port in the zeroed address is 0, so the kernel picks a free one; getsockname below reads
    // back which.
    bind(socket_, reinterpret_cast<sockaddr*>(&address), length);
    // The kernel completes connections to a listening socket without an accept, so a client
    // connects and then waits for a reply in vain.
    listen(socket_, 8);
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(socket_); }
  uint16_t Port() const { return port_; }

 private:
  int socket_;
  uint16_t port_ = 0;
};

// A server whose Ping answers succeed while healthy is set, else carry an
// error CODE.
class PingServer {
 public:
  // Port 0 is asked for, so the tests take the real one from Port().
  PingServer() : server_("127.0.0.1", 0, Handlers()) { server_.Start(1); }
  uint16_t Port() const { return server_.Port(); }
  void SetHealthy(bool healthy) { healthy_ = healthy; }

 private:
  server::HttpHandlers Handlers() {
    server::HttpHandlers handlers;
    handlers.identify = [this](const std::string&, server::ExchangeRecord&) {
      return healthy_ ? server::SuccessAnswer()
                      : server::ErrorAnswer(server::ServiceCode::kInternalError, "failing");
    };
    handlers.redirect = [](const std::string&) { return std::string(); };
    return handlers;
  }

  // Atomic because the test changes it while the server's handler reads it. Declared before
  // server_ so that it outlives the server, whose handler reads it through this.
  std::atomic<bool> healthy_{true};
  server::HttpServer server_;
};

// Polls for up to 3 seconds, since the health state changes in the background; false means the
// awaited state did not come.
bool Becomes(const server::NodeHealth& health, size_t server, bool healthy) {
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (health.Healthy(server) != healthy) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(NodeHealthTest, OnlyAnAnswerWithCodeZeroWithinTheTimeOutPasses) {
  PingServer serving;
  EXPECT_TRUE(server::AnswersPing(HostPort{"127.0.0.1", serving.Port()}, 1s));
  serving.SetHealthy(false);
  EXPECT_FALSE(server::AnswersPing(HostPort{"127.0.0.1", serving.Port()}, 1s));
  uint16_t closed = 0;
  {
    const SilentListener silent;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(server::AnswersPing(HostPort{"127.0.0.1", silent.Port()}, 200ms));
    // Well above the 200 ms limit to allow for a slow machine, yet low enough to show that the
    // limit ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    closed = silent.Port();
  }
  // The listener was closed at the end of the block, so its port now refuses connections instead
  // of staying silent.
  EXPECT_FALSE(server::AnswersPing(HostPort{"127.0.0.1", closed}, 200ms));
}

TEST(NodeHealthTest, FailingServerIsMarkedWithinAnIntervalAndBackWhenItRecovers) {
  PingServer serving;
  const SilentListener silent;
  server::HealthSettings settings;
  // Short times let several rounds of checks fit into the 3 seconds that Becomes waits.
  settings.interval = 50ms;
  settings.timeout = 200ms;
  const server::NodeHealth health(
      {HostPort{"127.0.0.1", serving.Port()}, HostPort{"127.0.0.1", silent.Port()}}, settings);
  EXPECT_TRUE(Becomes(health, 1, false)) << "a server that never answers is not healthy";
  // By now the silent server has been marked, so at least one check has run; the serving one must
  // not have suffered from it.
  EXPECT_TRUE(health.Healthy(0));

  serving.SetHealthy(false);
  EXPECT_TRUE(Becomes(health, 0, false));
  serving.SetHealthy(true);
  EXPECT_TRUE(Becomes(health, 0, true));
}

}  // namespace
}  // namespace klyra::test
