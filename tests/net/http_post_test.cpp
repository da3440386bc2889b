#include "net/http_post.h"

#include <gtest/gtest.h>

#include <string>

#include "net/connect.h"
#include "support/loopback_server.h"
#include "support/raised.h"

namespace klyra {
namespace {

using test::LengthAnswer;
using test::LoopbackServer;
using test::Script;

constexpr char kHead[] =
    "POST /klyra HTTP/1.0\r\nContent-Type:application/x-www-form-urlencoded\r\nContent-Length:";

struct Exchange {
  int32_t result = -1;
  std::string body = "untouched";
  std::string error;
  std::string raised;
  std::string request;
};

// Posts document to a loopback server that answers with answer.
Exchange Post(const std::string& answer, const std::string& document = "A B") {
  LoopbackServer server({Script().Send(answer)});
  Exchange exchange;
  {
    ScopedSocket socket(ConnectToHost("127.0.0.1", server.Port()));
    SocketConnection connection(socket.get(), nullptr, 500);
    ErrorText error;
    exchange.raised = test::RaisedMessage(
        [&] { exchange.result = HttpPost(connection, document, exchange.body, error); });
    exchange.error = error.Text();
  }
  exchange.request = server.Requests(1).at(0);
  return exchange;
}

TEST(HttpPostTest, SendsTheDocumentAsAFormField) {
  const std::string big(3000, 'x');
  const struct {
    std::string document;
    std::string request;
  } cases[] = {
      {"A B", std::string(kHead) + "11\r\n\r\nrequest=A+B"},
      {"", std::string(kHead) + "8\r\n\r\nrequest="},
      {"<a>\r\n</a>", std::string(kHead) + "31\r\n\r\nrequest=%3Ca%3E%0D%0A%3C%2Fa%3E"},
      {big, std::string(kHead) + "3008\r\n\r\nrequest=" + big},
  };
  for (const auto& c : cases) {
    const Exchange exchange = Post(LengthAnswer("HTTP/1.0 200 OK", "ok"), c.document);
    EXPECT_EQ(exchange.request, c.request);
    EXPECT_EQ(exchange.result, 0);
    EXPECT_EQ(exchange.body, "ok");
  }
}

struct AnswerCase {
  const char* name;
  std::string answer;
  int32_t result;
  std::string body;  // "untouched" when result 1
  std::string error;
};

class HttpAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HttpAnswerTest, ReadsStatusHeadersAndBody) {
  const AnswerCase& c = GetParam();
  const Exchange exchange = Post(c.answer);
  EXPECT_EQ(exchange.raised, "<nothing raised>");
  EXPECT_EQ(exchange.result, c.result);
  EXPECT_EQ(exchange.body, c.body);
  EXPECT_EQ(exchange.error, c.error);
}

const std::string kLongLine(9000, 'h');

INSTANTIATE_TEST_SUITE_P(
    Answers, HttpAnswerTest,
    ::testing::Values(
        AnswerCase{"ok", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 0, "hello", ""},
        AnswerCase{"no_blank_after_colon", "HTTP/1.0 200 OK\r\nContent-Length:3\r\n\r\nabc", 0,
                   "abc", ""},
        AnswerCase{"not_found", "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n", 6, "",
                   "HTTP Error:404 Error Message:Not Found"},
        AnswerCase{"reason_cut_before_http",
                   "HTTP/1.1 505 HTTP Version Not Supported\r\nContent-Length: 2\r\n\r\nno", 6,
                   "no", "HTTP Error:505 Error Message:"},
        AnswerCase{"created_is_an_error", "HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n", 6,
                   "", "HTTP Error:201 Error Message:Created"},
        AnswerCase{"lower_case_length", "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello", 1,
                   "untouched", ""},
        AnswerCase{"empty_status_line", "\r\nContent-Length: 5\r\n\r\nhello", 1, "untouched", ""},
        AnswerCase{"last_length_counts",
                   "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcdefgh", 0,
                   "abcde", ""},
        AnswerCase{"newline_expected", "HTTP/1.1 200 OK\rXContent-Length: 2\r\n\r\nhi", 6, "hi",
                   "HTTP Error:<NEWLINE_EXPECTED> Error Message:<NEWLINE_EXPECTED>"},
        AnswerCase{"zero_byte_ends_body",
                   std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab\0cd", 43), 0, "ab",
                   ""},
        AnswerCase{"chunked_is_not_decoded",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
                   1, "untouched", ""},
        AnswerCase{"length_not_a_number", "HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n", 1,
                   "untouched", ""},
        AnswerCase{"length_name_alone", "HTTP/1.1 200 OK\r\nContent-Length\r\n\r\n", 1, "untouched",
                   ""},
        AnswerCase{"length_negative", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", 1,
                   "untouched", ""},
        AnswerCase{"length_beyond_bound", "HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\n\r\n", 1,
                   "untouched", ""},
        AnswerCase{"length_overflowing", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n",
                   1, "untouched", ""},
        AnswerCase{"header_line_too_long",
                   "HTTP/1.1 200 OK\r\nX-Long: " + kLongLine + "\r\nContent-Length: 2\r\n\r\nhi", 1,
                   "untouched", ""},
        AnswerCase{"long_reason_cut_to_the_error_text",
                   LengthAnswer("HTTP/1.1 500 " + std::string(3000, 'r'), "x"), 6, "x",
                   "HTTP Error:500 Error Message:" + std::string(2047 - 29, 'r')},
        AnswerCase{"status_line_too_long", "HTTP/1.1 200 " + kLongLine + "\r\n\r\n", 1, "untouched",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpPostTest, TooManyHeaderLinesAreRefused) {
  std::string answer = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 300; ++i) answer += "X-Filler: " + std::to_string(i) + "\r\n";
  const Exchange exchange = Post(answer + "Content-Length: 2\r\n\r\nhi");
  EXPECT_EQ(exchange.result, 1);
  EXPECT_EQ(exchange.body, "untouched");
}

TEST(HttpPostTest, AnswerEndingEarlyIsAReadErrorNeverAShortBody) {
  const std::string cases[] = {
      "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort",
      "HTTP/1.1 200 OK\r\nContent-Len",
      "",
  };
  for (const std::string& answer : cases) {
    const Exchange exchange = Post(answer);
    EXPECT_EQ(exchange.raised, "KRSerializationException:Socket read error") << answer;
    EXPECT_EQ(exchange.body, "untouched");
  }
}

TEST(HttpPostTest, GarbageIsNeverTakenForABody) {
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    const Exchange exchange = Post(test::Garbage(5000, seed));
    EXPECT_EQ(exchange.body, "untouched") << seed;
    EXPECT_TRUE(exchange.result == 1 ||
                exchange.raised == "KRSerializationException:Socket read error")
        << seed;
  }
}

TEST(StatusLineTest, SplitsCodeAndReason) {
  const struct {
    std::string line;
    std::string code;
    std::string reason;
    int32_t value;
  } cases[] = {
      {"HTTP/1.1 200 OK", "200", "OK", 200},
      {"HTTP/1.0 404 Not Found", "404", "Not Found", 404},
      {"HTTP/1.1 505 HTTP Version Not Supported", "505", "", 505},
      {"HTTP/1.1 500 Bad HTTP", "500", "Bad ", 500},
      {"<NEWLINE_EXPECTED>", "<NEWLINE_EXPECTED>", "<NEWLINE_EXPECTED>", 0},
      {"HTTP/1.1 204", "204", "204", 204},
      {"XHTTP 302 Found", "302", "", 302},
  };
  for (const auto& c : cases) {
    const StatusLine status = SplitStatusLine(c.line);
    EXPECT_EQ(status.codeText, c.code) << c.line;
    EXPECT_EQ(status.reasonText, c.reason) << c.line;
    EXPECT_EQ(status.code, c.value) << c.line;
  }
}

}  // namespace
}  // namespace klyra
