#include "net/server_selection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/process_values.h"
#include "net/service_settings.h"
#include "support/loopback_server.h"
#include "support/raised.h"

namespace klyra {
namespace {

using test::ChunkedAnswer;
using test::LengthAnswer;
using test::LoopbackServer;
using test::Script;

constexpr char kQuery[] =
    "GET /scripts/redirect.php?name=kly_http&cid=abc+def%26 HTTP/1.1\r\nHost:127.0.0.1\r\n\r\n";
constexpr char kCouldNotConnect[] = "could not connect to redirector; redirect failed\n";
constexpr char kAllFailed[] = "all redirectors failed, using default server\n";
constexpr char kNoLength[] =
    "Transfer-Encoding is NOT  chunked and Content-Length undefined; redirect failed\n";
constexpr char kInvalidAnswer[] = "invalid redirector answer; redirect failed\n";
constexpr char kNoClientId[] = "client ID not set, QueryRedirector4ServerInternal() failed\n";

class RedirectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClientId("abc def&");
    std::strcpy(host, "default.example");
  }
  void TearDown() override {
    ResetSettings();
    SetClientId(nullptr);
  }

  // Points the two redirectors of the settings at loopback ports.
  static void UseRedirectors(int32_t port1, int32_t port2, int32_t waitMs = 0) {
    KlyraServiceSettings update{};
    update.redirectorHost1 = "127.0.0.1";
    update.redirectorPort1 = port1;
    update.redirectorHost2 = "127.0.0.1";
    update.redirectorPort2 = port2;
    update.redirectorWaitMs = waitMs;
    ASSERT_TRUE(ApplySettings(update));
  }

  // Runs one query against a server answering with answer; returns its
  // standard output.
  std::string Query(const std::string& answer, size_t room = sizeof(char[128])) {
    LoopbackServer server({Script().Send(answer)});
    ::testing::internal::CaptureStdout();
    raised = test::RaisedMessage([&] {
      result = QueryRedirector4ServerInternal("127.0.0.1", server.Port(), host, room, port);
    });
    const std::string out = ::testing::internal::GetCapturedStdout();
    request = server.Requests(1).at(0);
    return out;
  }

  char host[128];
  int32_t port = 80;
  int32_t result = -1;
  std::string raised;
  std::string request;
};

struct ShapeCase {
  const char* name;
  std::string answer;
  int32_t result;
  std::string host;
  int32_t port;
  std::string out;
};

class RedirectorShapeTest : public RedirectorTest,
                            public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(RedirectorShapeTest, TakesHostAndPortFromTheBody) {
  const ShapeCase& c = GetParam();
  EXPECT_EQ(Query(c.answer), c.out);
  EXPECT_EQ(raised, "<nothing raised>");
  EXPECT_EQ(request, kQuery);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(host, c.host);
  EXPECT_EQ(port, c.port);
}

const char kOk[] = "HTTP/1.1 200 OK";

INSTANTIATE_TEST_SUITE_P(
    Answers, RedirectorShapeTest,
    ::testing::Values(
        ShapeCase{"length_body", LengthAnswer(kOk, "id2.example\n81"), 1, "id2.example", 81, ""},
        ShapeCase{"length_without_blank",
                  std::string(kOk) + "\r\nContent-Length:8\r\n\r\nsrv\n8080", 1, "srv", 8080, ""},
        ShapeCase{"two_chunks_joined", ChunkedAnswer(kOk, {"abcde", "fghij\n777"}), 1, "abcdefghij",
                  777, ""},
        ShapeCase{"chunk_extension_ignored",
                  std::string(kOk) + "\r\nTransfer-Encoding: chunked\r\n\r\n1a;name=value\r\n"
                                     "abcdefghijklmnopqrstuvw\n81\r\n0\r\n\r\n",
                  1, "abcdefghijklmnopqrstuvw", 81, ""},
        ShapeCase{"chunked_wins_over_length",
                  std::string(kOk) + "\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n"
                                     "6\r\nhost\n9\r\n0\r\n\r\n",
                  1, "host", 9, ""},
        ShapeCase{"chunked_with_capital_not_recognised",
                  std::string(kOk) + "\r\nTransfer-Encoding: Chunked\r\n\r\n6\r\nhost\n9\r\n0\r\n",
                  0, "default.example", 80, kNoLength},
        ShapeCase{"no_length", std::string(kOk) + "\r\n\r\nhost\n81", 0, "default.example", 80,
                  kNoLength},
        ShapeCase{"empty_status_line_reads_no_headers", "\r\nContent-Length: 7\r\n\r\nhost\n81", 0,
                  "default.example", 80, kNoLength},
        ShapeCase{"status_not_examined", LengthAnswer("HTTP/1.1 404 Not Found", "h404\n8404"), 1,
                  "h404", 8404, ""},
        ShapeCase{"carriage_return_stays_in_host", LengthAnswer(kOk, "host\r\n81"), 1, "host\r", 81,
                  ""},
        ShapeCase{"nothing_after_line_feed", LengthAnswer(kOk, "host\n"), 1, "host", 0, ""},
        ShapeCase{"six_port_characters", LengthAnswer(kOk, "host\n1234567"), 1, "host", 123456, ""},
        ShapeCase{"after_port_ignored", LengthAnswer(kOk, "host\n81 and more\nlines"), 1, "host",
                  81, ""},
        ShapeCase{"no_line_feed", LengthAnswer(kOk, "justhost"), 1, "justhost", 80,
                  "redirect failure 1 *ptr==\n"},
        ShapeCase{"zero_byte_ends_body", LengthAnswer(kOk, std::string("ho\0st\n81", 8)), 1, "ho",
                  80, "redirect failure 1 *ptr==\n"},
        ShapeCase{"empty_body", LengthAnswer(kOk, ""), 1, "", 80, "redirect failure 1 *ptr==\n"},
        ShapeCase{"length_not_a_number", std::string(kOk) + "\r\nContent-Length: x\r\n\r\n", 0,
                  "default.example", 80, kInvalidAnswer},
        ShapeCase{"length_negative", std::string(kOk) + "\r\nContent-Length: -3\r\n\r\n", 0,
                  "default.example", 80, kInvalidAnswer},
        ShapeCase{"length_beyond_bound",
                  std::string(kOk) + "\r\nContent-Length: 4294967296\r\n\r\n", 0, "default.example",
                  80, kInvalidAnswer},
        ShapeCase{"chunk_size_not_a_number",
                  std::string(kOk) + "\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 0,
                  "default.example", 80, kInvalidAnswer},
        ShapeCase{"chunk_size_beyond_bound",
                  std::string(kOk) + "\r\nTransfer-Encoding: chunked\r\n\r\nffffffffff\r\n", 0,
                  "default.example", 80, kInvalidAnswer},
        ShapeCase{"header_line_too_long",
                  std::string(kOk) + "\r\nX: " + std::string(9000, 'x') + "\r\n\r\n", 0,
                  "default.example", 80, kInvalidAnswer},
        ShapeCase{"host_too_long", LengthAnswer(kOk, std::string(128, 'h') + "\n81"), 0,
                  "default.example", 80, "redirector host does not fit; redirect failed\n"},
        ShapeCase{"host_just_fits", LengthAnswer(kOk, std::string(127, 'h') + "\n81"), 1,
                  std::string(127, 'h'), 81, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RedirectorTest, BrokenAnswersRaiseTheConnectionsReadError) {
  const std::string cases[] = {
      // "00" does not end a chunked body: the query reads on until the close.
      std::string(kOk) + "\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nhost\r\n00\r\n\r\n",
      LengthAnswer(kOk, "host\n81").substr(0, 30),
      "",
  };
  for (const std::string& answer : cases) {
    EXPECT_EQ(Query(answer), "");
    EXPECT_EQ(raised, "KRSerializationException:Socket read error") << answer;
    EXPECT_STREQ(host, "default.example");
    EXPECT_EQ(port, 80);
  }
}

TEST_F(RedirectorTest, GarbageLeavesTheFieldsAlone) {
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    Query(test::Garbage(5000, seed));
    EXPECT_TRUE(result == 0 || raised == "KRSerializationException:Socket read error") << seed;
    EXPECT_STREQ(host, "default.example");
    EXPECT_EQ(port, 80);
  }
}

TEST_F(RedirectorTest, HostMustFitTheCallersRoom) {
  // A song's host field has the room of its earlier host.
  for (size_t room : {size_t{5}, size_t{6}}) {
    std::strcpy(host, "old");
    Query(LengthAnswer(kOk, "12345\n81"), room);
    EXPECT_EQ(result, room == 6 ? 1 : 0);
    EXPECT_STREQ(host, room == 6 ? "12345" : "old");
  }
}

TEST_F(RedirectorTest, SecondRedirectorAnswersWhenTheFirstRefuses) {
  LoopbackServer second({Script().Send(LengthAnswer(kOk, "id2.example\n81"))});
  UseRedirectors(LoopbackServer::UnusedPort(), second.Port());
  ::testing::internal::CaptureStdout();
  SelectServer(host, sizeof(host), port);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kCouldNotConnect);
  EXPECT_STREQ(host, "id2.example");
  EXPECT_EQ(port, 81);
  EXPECT_EQ(second.Requests(1), std::vector<std::string>{kQuery});
}

TEST_F(RedirectorTest, BothUnreachableKeepTheFields) {
  UseRedirectors(LoopbackServer::UnusedPort(), LoopbackServer::UnusedPort());
  ::testing::internal::CaptureStdout();
  SelectServer(host, sizeof(host), port);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            std::string(kCouldNotConnect) + kCouldNotConnect + kAllFailed);
  EXPECT_STREQ(host, "default.example");
  EXPECT_EQ(port, 80);
}

TEST_F(RedirectorTest, UnresolvableRedirectorHostCountsAsUnreachable) {
  LoopbackServer second({Script().Send(LengthAnswer(kOk, "id2.example\n82"))});
  KlyraServiceSettings update{};
  update.redirectorHost1 = "could not resolve";
  update.redirectorHost2 = "127.0.0.1";
  update.redirectorPort2 = second.Port();
  ASSERT_TRUE(ApplySettings(update));
  ::testing::internal::CaptureStdout();
  SelectServer(host, sizeof(host), port);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kCouldNotConnect);
  EXPECT_STREQ(host, "id2.example");
  EXPECT_EQ(port, 82);
}

TEST_F(RedirectorTest, WithoutClientIdBothAreConnectedAndNothingIsSent) {
  SetClientId(nullptr);
  LoopbackServer first({Script()});
  LoopbackServer second({Script()});
  UseRedirectors(first.Port(), second.Port());
  ::testing::internal::CaptureStdout();
  SelectServer(host, sizeof(host), port);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            std::string(kNoClientId) + kNoClientId + kAllFailed);
  EXPECT_EQ(first.Requests(1), std::vector<std::string>{""});
  EXPECT_EQ(second.Requests(1), std::vector<std::string>{""});
  EXPECT_STREQ(host, "default.example");
}

TEST_F(RedirectorTest, FailedAnswerOfTheFirstLeadsToTheSecond) {
  LoopbackServer first({Script().Send(std::string(kOk) + "\r\n\r\n")});
  LoopbackServer second({Script().Send(ChunkedAnswer(kOk, {"id3\n", "83"}))});
  UseRedirectors(first.Port(), second.Port());
  ::testing::internal::CaptureStdout();
  SelectServer(host, sizeof(host), port);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kNoLength);
  EXPECT_STREQ(host, "id3");
  EXPECT_EQ(port, 83);
}

TEST_F(RedirectorTest, SilentRedirectorIsGivenUpAfterTheWait) {
  constexpr int kWaitMs = 300;
  LoopbackServer first({Script().StaySilent()});
  LoopbackServer second({Script().Send(LengthAnswer(kOk, "id4\n84"))});
  UseRedirectors(first.Port(), second.Port(), kWaitMs);
  const auto start = std::chrono::steady_clock::now();
  ::testing::internal::CaptureStdout();
  SelectServer(host, sizeof(host), port);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "redirector did not answer in time; redirect failed\n");
  EXPECT_STREQ(host, "id4");
  EXPECT_EQ(port, 84);
  EXPECT_GE(elapsed, std::chrono::milliseconds(kWaitMs));
  EXPECT_LT(elapsed, std::chrono::milliseconds(kWaitMs + 1000));
  EXPECT_EQ(first.Requests(1), std::vector<std::string>{kQuery});
}

}  // namespace
}  // namespace klyra
