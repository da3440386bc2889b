// Connections that cost a thread elsewhere must not stall a node: a client
// that sends its request byte by byte, and hundreds of idle connections,
// against a node with a single worker thread; and more connections than the
// node has file descriptors for.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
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

// The CPU time (user and system) process pid has used so far.
std::chrono::milliseconds CpuTime(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Fields after the command (which may hold blanks): state is field 3,
  // utime and stime are fields 14 and 15.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stoll(field);
  }
  return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

// A child started while this lives inherits a soft RLIMIT_NOFILE of limit.
class LoweredDescriptorLimit {
 public:
  explicit LoweredDescriptorLimit(rlim_t limit) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~LoweredDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST(DescriptorShortage, ListenerPausesInsteadOfSpinningAndServesAgain) {
  TempDir dir;
  std::unique_ptr<ServerProcess> node;
  {
    const LoweredDescriptorLimit limit(64);
    node = std::make_unique<ServerProcess>(
        std::vector<std::string>{"serve", "--db", dir.File("catalogue.db"), "--create", "--threads",
                                 "2", "--quiet"},
        dir.File("node.log"));
  }
  // Twice what the node can hold: the rest wait in the listen queue.
  std::vector<int> idle;
  for (int i = 0; i < 128; ++i) {
    const int socket = ConnectLoopback(node->Port(), 5s);
    ASSERT_GE(socket, 0) << "connection " << i;
    idle.push_back(socket);
  }
  std::this_thread::sleep_for(300ms);
  const std::chrono::milliseconds before = CpuTime(node->Pid());
  std::this_thread::sleep_for(1s);
  const std::chrono::milliseconds spent = CpuTime(node->Pid()) - before;
  // A listener retrying at once used both workers whole (2 s per second).
  EXPECT_LT(spent, 150ms) << spent.count() << " ms of CPU in one second";
  const std::string log = node->Log();
  const std::string notice = "cannot accept connections";
  ASSERT_NE(log.find(notice), std::string::npos) << log;
  EXPECT_EQ(log.find(notice, log.find(notice) + 1), std::string::npos) << "said more than once";

  for (const int socket : idle) close(socket);
  const std::string answer = Exchange(node->Port(), PingRequestBytes("after"));
  EXPECT_NE(answer.find(kAnswered), std::string::npos) << answer;
  EXPECT_NE(node->Log().find("accepting connections again"), std::string::npos);
}

}  // namespace
}  // namespace klyra::test
