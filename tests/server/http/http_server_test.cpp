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

// A connection from address (another loopback address is another peer).
std::unique_ptr<boost::asio::ip::tcp::socket> ConnectFrom(boost::asio::io_context& io,
                                                          const char* address, uint16_t port) {
  namespace asio = boost::asio;
  auto socket = std::make_unique<asio::ip::tcp::socket>(io);
  socket->open(asio::ip::tcp::v4());
  socket->bind({asio::ip::make_address(address), 0});
  socket->connect({asio::ip::make_address("127.0.0.1"), port});
  return socket;
}

// Reads until the server closes; what it sent.
std::string ReadToEnd(boost::asio::ip::tcp::socket& socket) {
  std::string answer;
  for (char chunk[4096];;) {
    boost::system::error_code error;
    const size_t got = socket.read_some(boost::asio::buffer(chunk), error);
    answer.append(chunk, got);
    if (error) return answer;
  }
}

// 29 connections of one peer, each a body one byte short of its length,
// against 21 identifications of another (the attack at 1/32 of the real
// sizes: bench/stalled_bodies.py runs it at full size).
TEST(HttpServerBudget, OnePeersStalledBodiesLeaveOthersAnswered) {
  namespace asio = boost::asio;
  server::HttpLimits limits = TestHttpLimits();
  limits.bodyBytes = 256 * 1024;
  limits.inFlightBytes = 2 * 1024 * 1024;
  limits.budgetWaitMs = 300;
  limits.slowBodyGraceMs = 20000;  // the shares alone, not the stall rule
  ServedCatalogue served({}, limits);
  asio::io_context io;
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> stalled;
  // Together they leave less of the budget than one identification needs
  // (5 KB), as 29 bodies of 2.2 MB leave of 64 MiB.
  const std::string body = PaddedPing((limits.inFlightBytes - 2000) / 29);
  for (int i = 0; i < 29; ++i) {
    stalled.push_back(ConnectFrom(io, "127.0.0.2", served.Port()));
    boost::system::error_code ignored;
    asio::write(*stalled.back(), asio::buffer(body.data(), body.size() - 1), ignored);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<uint8_t> rows = FingerprintOf(SynthMusic(16000, 10.0, 3), 16000);
  const std::string identify =
      BuildKlyraRequest("u", "listener", 1, 0, 0, {rows.data(), static_cast<int32_t>(rows.size())});
  int answered = 0;
  for (int i = 0; i < 21; ++i)
    answered += ElementText(PostDocument(served.Port(), identify), "CODE") == "0";
  EXPECT_GE(answered, 20) << "of 21 identifications";
}

// A body that stalls for the grace is dropped, and one that trickles
// slower than the least rate gets 408: neither holds its budget until the
// request's time-out.
TEST(HttpServerBudget, StalledAndTricklingBodiesAreDropped) {
  namespace asio = boost::asio;
  server::HttpLimits limits = TestHttpLimits();
  limits.slowBodyGraceMs = 300;
  ServedCatalogue served({}, limits);
  const std::string body = PaddedPing(64 * 1024);
  asio::io_context io;
  {
    SCOPED_TRACE("stalled");
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), served.Port()});
    asio::write(socket, asio::buffer(body.data(), body.size() / 2));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadToEnd(socket), "") << "closed without an answer";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  }
  {
    SCOPED_TRACE("trickling");
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), served.Port()});
    asio::write(socket, asio::buffer(body.data(), body.find("\r\n\r\n") + 4));
    const auto started = std::chrono::steady_clock::now();
    boost::system::error_code error;
    for (size_t at = body.find("\r\n\r\n") + 4; !error && at < body.size(); at += 8) {
      asio::write(socket, asio::buffer(body.data() + at, 8), error);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (std::chrono::steady_clock::now() - started > std::chrono::seconds(2)) break;
    }
    EXPECT_EQ(ReadToEnd(socket).substr(9, 3), "408");
  }
}

TEST(HttpServerBudget, OnePeerHoldsItsShareOfConnections) {
  namespace asio = boost::asio;
  server::HttpLimits limits = TestHttpLimits();
  limits.peerConnections = 8;
  ServedCatalogue served({}, limits);
  asio::io_context io;
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> held;
  for (int i = 0; i < 12; ++i) held.push_back(ConnectFrom(io, "127.0.0.2", served.Port()));
  // The last four are closed at once; the first eight wait for a request.
  for (int i = 8; i < 12; ++i) EXPECT_EQ(ReadToEnd(*held[i]), "") << i;
  EXPECT_EQ(ElementText(PostDocument(served.Port(), BuildPingRequest("c")), "CODE"), "0");
  held[0].reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto again = ConnectFrom(io, "127.0.0.2", served.Port());
  asio::write(*again, asio::buffer(PaddedPing(1024)));
  EXPECT_EQ(ElementText(BodyOf(ReadToEnd(*again)), "CODE"), "0") << "a share freed is taken again";
}

}  // namespace
}  // namespace klyra::test
