#include "net/socket_connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/connect.h"
#include "support/loopback_server.h"
#include "support/raised.h"
#include "support/socket_pair.h"

namespace klyra {
namespace {

using test::LoopbackServer;
using test::RaisedMessage;
using test::Script;
using test::SocketPair;
using Clock = std::chrono::steady_clock;

// Answers stage 4 with "go on" for the first goOnCount calls, then "stop";
// remembers when each call came.
class WaitRecorder final : public ProgressListener {
 public:
  explicit WaitRecorder(int goOnCount) : goOnCount_(goOnCount) {}
  void OnProgress(int32_t stage, int32_t* proceed) override {
    stages.push_back(stage);
    times.push_back(Clock::now());
    *proceed = static_cast<int>(stages.size()) <= goOnCount_ ? 1 : 0;
  }
  std::vector<int32_t> stages;
  std::vector<Clock::time_point> times;

 private:
  int goOnCount_;
};

std::string Pattern(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

TEST(SocketConnectionTest, WritesGoOutInFullBuffersAndAtFlush) {
  const struct {
    size_t written;
    size_t beforeFlush;
  } cases[] = {{1, 0}, {2048, 0}, {2049, 2048}, {5000, 4096}};
  for (const auto& c : cases) {
    SocketPair pair;
    SocketConnection connection(pair.Near(), nullptr, 0);
    const std::string bytes = Pattern(c.written);
    for (char byte : bytes) connection.WriteByte(byte);
    std::string sent = pair.TakeSent();
    EXPECT_EQ(sent.size(), c.beforeFlush) << c.written;
    connection.Flush();
    sent += pair.TakeSent();
    EXPECT_EQ(sent, bytes) << c.written;
    connection.Flush();  // nothing left to send
    EXPECT_EQ(pair.TakeSent(), "");
  }
}

TEST(SocketConnectionTest, OneReceiveServesUpToABufferOfBytes) {
  SocketPair pair;
  const std::string answer = Pattern(5000);
  pair.Feed(answer);
  SocketConnection connection(pair.Near(), nullptr, 0);
  std::string read;
  read += connection.ReadByte();
  EXPECT_EQ(pair.PendingAtNear(), 5000u - 2048u);
  while (read.size() < 2048) read += connection.ReadByte();
  EXPECT_EQ(pair.PendingAtNear(), 5000u - 2048u);
  read += connection.ReadByte();
  EXPECT_EQ(pair.PendingAtNear(), 904u);
  while (read.size() < answer.size()) read += connection.ReadByte();
  EXPECT_EQ(read, answer);
}

TEST(SocketConnectionTest, PeerClosingEndsReadingWithReadError) {
  SocketPair pair;
  pair.Feed("ab");
  pair.EndFeed();
  SocketConnection connection(pair.Near(), nullptr, 500);
  EXPECT_EQ(connection.ReadByte(), 'a');
  EXPECT_EQ(connection.ReadByte(), 'b');
  EXPECT_EQ(RaisedMessage([&] { connection.ReadByte(); }),
            "KRSerializationException:Socket read error");
}

TEST(SocketConnectionTest, TimeoutValueSwitchesTheShortReceiveTimeout) {
  const struct {
    int32_t value;
    const char* raised;  // null: accepted
    long optionMs;
  } cases[] = {{0, nullptr, 0},
               {1, nullptr, platform::kShortReceiveTimeoutMs},
               {500, nullptr, platform::kShortReceiveTimeoutMs},
               {999, nullptr, platform::kShortReceiveTimeoutMs}};
  for (const auto& c : cases) {
    SocketPair pair;
    const std::string raised =
        RaisedMessage([&] { SocketConnection connection(pair.Near(), nullptr, c.value); });
    EXPECT_EQ(raised, c.raised ? c.raised : "<nothing raised>") << c.value;
    timeval option{};
    socklen_t size = sizeof(option);
    ASSERT_EQ(getsockopt(static_cast<int>(pair.Near()), SOL_SOCKET, SO_RCVTIMEO, &option, &size),
              0);
    EXPECT_EQ(option.tv_sec * 1000 + option.tv_usec / 1000, c.optionMs) << c.value;
  }
}

TEST(SocketConnectionTest, TimeoutThatCannotBeSetIsReportedAndSkipped) {
  ::testing::internal::CaptureStdout();
  SocketConnection connection(platform::kInvalidSocket, nullptr, 500);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "setsockopt failed\n");
}

class SilentPeerTest : public ::testing::Test {
 protected:
  // Reads the first byte of an answer that comes after silenceMs.
  std::string ReadAfterSilence(int silenceMs, WaitCallback* callback) {
    LoopbackServer server({Script().SkipRequest().Pause(silenceMs).Send("x")});
    ScopedSocket socket(ConnectToHost("127.0.0.1", server.Port()));
    SocketConnection connection(socket.get(), callback, 500);
    started = Clock::now();
    std::string read;
    const std::string raised = RaisedMessage([&] { read += connection.ReadByte(); });
    elapsed = Clock::now() - started;
    return raised == "<nothing raised>" ? read : raised;
  }

  const int kTimeoutMs = platform::kShortReceiveTimeoutMs;
  Clock::time_point started;
  Clock::duration elapsed{};
};

TEST_F(SilentPeerTest, EveryTimeoutAsksTheCallbackOnce) {
  WaitRecorder recorder(1000);
  WaitCallback callback(&recorder);
  EXPECT_EQ(ReadAfterSilence(4 * kTimeoutMs + kTimeoutMs / 2, &callback), "x");
  // Four time-outs pass before the byte comes; scheduling may shift one.
  EXPECT_GE(recorder.times.size(), 3u);
  EXPECT_LE(recorder.times.size(), 5u);
  Clock::time_point previous = started;
  for (const auto& time : recorder.times) {
    EXPECT_GE(time - previous, std::chrono::milliseconds(kTimeoutMs * 8 / 10));
    previous = time;
  }
  for (int32_t stage : recorder.stages) EXPECT_EQ(stage, kStageWaiting);
}

TEST_F(SilentPeerTest, CallbackThatStopsEndsTheWaitWithTimeout) {
  for (int goOn : {0, 2}) {
    WaitRecorder recorder(goOn);
    WaitCallback callback(&recorder);
    EXPECT_EQ(ReadAfterSilence(3000, &callback), "KRTimeoutException:read()");
    EXPECT_EQ(recorder.times.size(), static_cast<size_t>(goOn + 1));
    EXPECT_LT(elapsed, std::chrono::milliseconds(kTimeoutMs * (goOn + 1) + 1000));
  }
}

TEST_F(SilentPeerTest, WithoutCallbackEveryTimeoutIsFollowedByANewReceive) {
  EXPECT_EQ(ReadAfterSilence(5 * kTimeoutMs, nullptr), "x");
  EXPECT_GE(elapsed, std::chrono::milliseconds(4 * kTimeoutMs));
}

TEST(SocketConnectionTest, FlowingBytesNeverAskTheCallback) {
  const std::string answer = Pattern(6000);
  LoopbackServer server({Script().SkipRequest().Send(answer)});
  ScopedSocket socket(ConnectToHost("127.0.0.1", server.Port()));
  WaitRecorder recorder(1000);
  WaitCallback callback(&recorder);
  SocketConnection connection(socket.get(), &callback, 500);
  std::string read;
  while (read.size() < answer.size()) read += connection.ReadByte();
  EXPECT_EQ(read, answer);
  EXPECT_TRUE(recorder.times.empty());
}

// One byte every 30 ms never trips the 100 ms receive time-out; the callback
// is asked all the same, at least every kFlowingAskMs.
class TricklingPeerTest : public ::testing::Test {
 protected:
  std::string ReadTrickle(WaitRecorder& recorder) {
    LoopbackServer server({Script().SkipRequest().Trickle(Pattern(40), 30)});
    ScopedSocket socket(ConnectToHost("127.0.0.1", server.Port()));
    WaitCallback callback(&recorder);
    SocketConnection connection(socket.get(), &callback, 500);
    started = Clock::now();
    std::string read;
    const std::string raised = RaisedMessage([&] {
      while (read.size() < 40) read += connection.ReadByte();
    });
    elapsed = Clock::now() - started;
    return raised == "<nothing raised>" ? read : raised;
  }

  Clock::time_point started;
  Clock::duration elapsed{};
};

TEST_F(TricklingPeerTest, CallbackIsAskedWhileBytesTrickle) {
  WaitRecorder recorder(1000);
  EXPECT_EQ(ReadTrickle(recorder), Pattern(40));
  // 40 bytes over about 1.2 s.
  EXPECT_GE(recorder.times.size(), 8u);
  Clock::time_point previous = started;
  for (const auto& time : recorder.times) {
    EXPECT_LT(time - previous, std::chrono::milliseconds(SocketConnection::kFlowingAskMs + 100));
    previous = time;
  }
  for (int32_t stage : recorder.stages) EXPECT_EQ(stage, kStageWaiting);
}

TEST_F(TricklingPeerTest, CallbackThatStopsEndsTheTrickleWithTimeout) {
  WaitRecorder recorder(2);
  EXPECT_EQ(ReadTrickle(recorder), "KRTimeoutException:read()");
  EXPECT_EQ(recorder.times.size(), 3u);
  EXPECT_LT(elapsed, std::chrono::milliseconds(3 * SocketConnection::kFlowingAskMs + 200));
}

TEST(SocketConnectionTest, PeerThatResetsGivesWriteErrorNotASignal) {
  LoopbackServer server({Script().SkipRequest().Reset()});
  ScopedSocket socket(ConnectToHost("127.0.0.1", server.Port()));
  ASSERT_EQ(server.Requests(1).size(), 1u);  // the server has reset the connection
  SocketConnection connection(socket.get(), nullptr, 0);
  const std::string raised = RaisedMessage([&] {
    for (int i = 0; i < 1000000; ++i) connection.WriteByte('z');
    connection.Flush();
  });
  EXPECT_EQ(raised, "KRSerializationException:Socket write error");
}

// A peer that stops reading: once both ends' buffers are full every send
// waits platform::kSendWaitMs for room and then asks the callback, which ends
// the wait as it ends a silent one.
TEST(SocketConnectionTest, PeerThatStopsReadingIsAskedAboutAndTimesOut) {
  SocketPair pair;
  WaitRecorder recorder(2);
  WaitCallback callback(&recorder);
  SocketConnection connection(pair.Near(), &callback, 0);
  const Clock::time_point start = Clock::now();
  size_t written = 0;
  const std::string raised = RaisedMessage([&] {
    // Far beyond any socket buffer: the far end reads nothing.
    for (; written < (size_t{256} << 20); ++written) connection.WriteByte('w');
  });
  EXPECT_EQ(raised, "KRTimeoutException:send()");
  EXPECT_LT(written, size_t{256} << 20);
  EXPECT_EQ(recorder.stages, (std::vector<int32_t>{4, 4, 4}));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3 * platform::kSendWaitMs + 1000));
}

TEST(SocketConnectionTest, PeerThatResetsWhileAnsweringGivesReadError) {
  LoopbackServer server({Script().SkipRequest().Send("partial").Reset()});
  ScopedSocket socket(ConnectToHost("127.0.0.1", server.Port()));
  ASSERT_EQ(server.Requests(1).size(), 1u);
  SocketConnection connection(socket.get(), nullptr, 0);
  const std::string raised = RaisedMessage([&] {
    for (;;) connection.ReadByte();
  });
  EXPECT_EQ(raised, "KRSerializationException:Socket read error");
}

}  // namespace
}  // namespace klyra
