// The HTTP front over loopback: the SDK's exact request bytes, the
// redirector query, malformed and oversized requests, and connections that
// stay idle while other clients are served.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <thread>

#include "protocol/request_documents.h"
#include "server_fixture.h"

namespace klyra::test {
namespace {

class HttpServerTest : public ::testing::Test {
 protected:
  std::string Ask(const std::string& bytes) { return Exchange(served_.Port(), bytes); }
  ServedCatalogue served_;
};

TEST_F(HttpServerTest, AnswersTheSdkPostWithContentLengthAndCloses) {
  const std::string body = FormBody(BuildPingRequest("client 1"));
  const std::string answer =
      Ask("POST /klyra HTTP/1.0\r\nContent-Type:application/x-www-form-urlencoded\r\n"
          "Content-Length:" +
          std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << answer;
  const std::string document = BodyOf(answer);
  EXPECT_EQ(answer.size(),
            answer.find("\r\n\r\n") + 4 + document.size());  // nothing after the body
  EXPECT_EQ(ElementText(document, "CODE"), "0");
  EXPECT_EQ(document.rfind("<QELVOSDK>", 0), 0u);
}

TEST_F(HttpServerTest, RedirectorNamesTheServerWithChunkFreeBody) {
  const std::string answer =
      Ask("GET /scripts/redirect.php?name=kly_http&cid=abc%20d HTTP/1.1\r\nHost:127.0.0.1\r\n\r\n");
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  EXPECT_EQ(BodyOf(answer), "127.0.0.1\n" + std::to_string(served_.Port()));
}

struct BadRequestCase {
  const char* name;
  std::string bytes;
  const char* status;
};

TEST_F(HttpServerTest, RefusesMalformedRequestsAndGoesOnServing) {
  const std::vector<BadRequestCase> cases = {
      {"garbage", "\x01\x02 hello\r\n\r\n", "400"},
      {"no version", "POST /klyra\r\n\r\n", "400"},
      {"bad length", "POST /klyra HTTP/1.0\r\nContent-Length: x\r\n\r\n", "400"},
      {"unknown path", "GET /index.html HTTP/1.1\r\nHost: a\r\n\r\n", "404"},
      {"GET of the service", "GET /klyra HTTP/1.1\r\nHost: a\r\n\r\n", "405"},
      {"POST to the redirector", "POST /scripts/redirect.php HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
       "405"},
      {"huge header", "GET / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", "431"},
      {"huge body announced", "POST /klyra HTTP/1.0\r\nContent-Length: 99999999\r\n\r\n", "413"},
      {"POST without form field", "POST /klyra HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc", "200"},
  };
  for (const BadRequestCase& c : cases) {
    const std::string answer = Ask(c.bytes);
    EXPECT_EQ(answer.substr(9, 3), c.status) << c.name << ": " << answer.substr(0, 80);
    EXPECT_NE(ElementText(BodyOf(answer), "CODE"), "0") << c.name;
  }
  const std::string body = FormBody(BuildPingRequest("c"));
  EXPECT_EQ(ElementText(PostDocument(served_.Port(), BuildPingRequest("c")), "CODE"), "0");
}

TEST_F(HttpServerTest, IdleAndHalfSentConnectionsDoNotHoldOtherClients) {
  namespace asio = boost::asio;
  asio::io_context io;
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> idle;
  for (int i = 0; i < 50; ++i) {
    idle.push_back(std::make_unique<asio::ip::tcp::socket>(io));
    idle.back()->connect({asio::ip::make_address("127.0.0.1"), served_.Port()});
    if (i % 2 == 0)
      asio::write(*idle.back(), asio::buffer(std::string("POST /klyra HTTP/1.0\r\n")));
  }
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ElementText(PostDocument(served_.Port(), BuildPingRequest("c")), "CODE"), "0");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// A POST /klyra of a Ping padded with a field the service ignores to a body
// of bodyBytes.
std::string PaddedPing(size_t bodyBytes) {
  std::string body = FormBody(BuildPingRequest("c")) + "&pad=";
  body.resize(bodyBytes, 'p');
  return "POST /klyra HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

server::HttpLimits SmallBudget() {
  server::HttpLimits limits = TestHttpLimits();
  limits.bodyBytes = 1024 * 1024;
  limits.inFlightBytes = 1024 * 1024;
  limits.budgetWaitMs = 300;
  return limits;
}

TEST(HttpServerBudget, BodiesBeyondTheInFlightBudgetWaitThenGet503) {
  namespace asio = boost::asio;
  ServedCatalogue served({}, SmallBudget());
  // A client holding 900 KiB of the 1 MiB budget, its last byte not sent.
  const std::string held = PaddedPing(900 * 1024);
  asio::io_context io;
  asio::ip::tcp::socket holder(io);
  holder.connect({asio::ip::make_address("127.0.0.1"), served.Port()});
  asio::write(holder, asio::buffer(held.data(), held.size() - 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  const auto started = std::chrono::steady_clock::now();
  const std::string refused = Exchange(served.Port(), PaddedPing(200 * 1024));
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(refused.substr(9, 3), "503") << refused.substr(0, 80);
  EXPECT_EQ(ElementText(BodyOf(refused), "CODE"), "11");
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  // Small requests fit beside the held body.
  EXPECT_EQ(ElementText(PostDocument(served.Port(), BuildPingRequest("c")), "CODE"), "0");

  // Once the held request is answered its bytes are free again.
  asio::write(holder, asio::buffer(held.data() + held.size() - 1, 1));
  std::string answer;
  for (char chunk[4096];;) {
    boost::system::error_code error;
    const size_t got = holder.read_some(asio::buffer(chunk), error);
    answer.append(chunk, got);
    if (error) break;
  }
  EXPECT_EQ(ElementText(BodyOf(answer), "CODE"), "0");
  EXPECT_EQ(ElementText(BodyOf(Exchange(served.Port(), PaddedPing(200 * 1024))), "CODE"), "0");
}

}  // namespace
}  // namespace klyra::test
