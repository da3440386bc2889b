// Connections that cost a thread elsewhere must not stall a node: a client
// that sends its request byte by byte, and hundreds of idle connections,
// against a node with a single worker thread.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "raw_http.h"
#include "server_process.h"
#include "support/temp_dir.h"

namespace klyra::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAnswered = "<CODE>0</CODE>";
// Far above a loopback Ping's time, far below the slow client's seconds.
constexpr auto kPromptAnswer = 500ms;

class ConnectionLoadTest : public ::testing::Test {
 protected:
  ConnectionLoadTest()
      : node_({"serve", "--db", dir_.File("catalogue.db"), "--create", "--threads", "1", "--quiet"},
              dir_.File("node.log")) {}

  // The longest of count Pings, each of which must be answered.
  std::chrono::milliseconds SlowestOfPings(int count) {
    std::chrono::milliseconds slowest{0};
    for (int i = 0; i < count; ++i) {
      const auto started = std::chrono::steady_clock::now();
      const std::string answer = Exchange(node_.Port(), PingRequestBytes("prompt"));
      slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - started));
      EXPECT_NE(answer.find(kAnswered), std::string::npos) << answer;
    }
    return slowest;
  }

  TempDir dir_;
  ServerProcess node_;
};

TEST_F(ConnectionLoadTest, ClientSendingByteByByteDoesNotDelayOthers) {
  const std::string request = PingRequestBytes("slow");
  const int slow = ConnectLoopback(node_.Port(), 10s);
  ASSERT_GE(slow, 0);
  std::string slowAnswer;
  std::thread sender([&] {
    for (const char byte : request) {
      ASSERT_EQ(send(slow, &byte, 1, MSG_NOSIGNAL), 1);
      std::this_thread::sleep_for(8ms);
    }
    slowAnswer = ReadAll(slow);
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_LT(SlowestOfPings(20), kPromptAnswer);
  sender.join();
  close(slow);
  EXPECT_NE(slowAnswer.find(kAnswered), std::string::npos) << slowAnswer;
}

TEST_F(ConnectionLoadTest, TwoHundredIdleConnectionsDoNotStopAnswers) {
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int socket = ConnectLoopback(node_.Port(), 5s);
    ASSERT_GE(socket, 0) << "connection " << i;
    // Half of them stop inside the request head, half never send a byte.
    if (i % 2 == 0) {
      const std::string head = "POST /klyra HTTP/1.0\r\nContent-Len";
      ASSERT_EQ(send(socket, head.data(), head.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(head.size()));
    }
    idle.push_back(socket);
  }
  EXPECT_LT(SlowestOfPings(20), kPromptAnswer);
  for (const int socket : idle) close(socket);
  EXPECT_LT(SlowestOfPings(1), kPromptAnswer);
}

}  // namespace
}  // namespace klyra::test
