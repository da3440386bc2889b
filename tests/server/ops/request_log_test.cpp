// The request log's lines: the fields of a request in text and in JSON,
// client texts that try to break a line or a field, and the level filter.
#include "server/ops/request_log.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

namespace klyra::test {
namespace {

// Only the client id and the title vary; the rest is fixed so that whole lines can be compared.
// The latency has three decimals on purpose: text rounds 12.345 to 12.35, while JSON keeps it as
// it is.
server::ExchangeRecord Identification(const std::string& clientId, const std::string& title) {
  server::ExchangeRecord record;
  record.peer = "127.0.0.1:40000";
  record.httpMethod = "POST";
  record.path = "/klyra";
  record.status = 200;
  record.latencyMs = 12.345;
  record.operation = server::Operation::kIdentify;
  record.outcome = server::Outcome::kOk;
  record.clientId = clientId;
  record.match = server::MatchNote{title, 87};
  return record;
}

// Splits at line feeds only, and a final line feed adds no empty line. A line feed that got
// through from a client's text would therefore raise the count the tests check.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(RequestLogTest, TextLinesCarryTimeLevelAndTheRequestsFieldsOnOneLine) {
  struct Case {
    std::string clientId;
    std::string title;
    std::string fields;  // what follows the time
  };
  // A plain value such as demo stands bare, while an empty one or one with spaces is quoted.
  // Inside the quotes a line feed becomes \x0a, and quotes and backslashes get a backslash before
  // them, so a forged field stays part of the value it came in.
  const Case cases[] = {
      {"demo", "Harbour Lights",
       "info request method=identify outcome=ok client=demo peer=127.0.0.1:40000 status=200 "
       "latency_ms=12.35 match=\"Harbour Lights\" confidence=87"},
      // A forged second line, a forged field, quotes and an empty id.
      {"x\ninfo request method=upload", "a\"b\\c",
       "info request method=identify outcome=ok client=\"x\\x0ainfo request method=upload\" "
       "peer=127.0.0.1:40000 status=200 latency_ms=12.35 match=\"a\\\"b\\\\c\" confidence=87"},
      {"", "t=1 outcome=error",
       "info request method=identify outcome=ok client=\"\" peer=127.0.0.1:40000 status=200 "
       "latency_ms=12.35 match=\"t=1 outcome=error\" confidence=87"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    server::RequestLog log(server::LogLevel::kInfo, server::LogFormat::kText, out);
    log.Request(Identification(c.clientId, c.title));
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 1u) << out.str();
    // The time takes 24 characters (10 for the date, T, 12 for the time of day, Z) and a space
    // follows, so the comparable fields begin at 25. The time itself changes from run to run and
    // is checked for its form only.
    EXPECT_TRUE(std::regex_match(lines[0].substr(0, 25),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )")))
        << lines[0];
    EXPECT_EQ(lines[0].substr(25), c.fields);
  }
}

TEST(RequestLogTest, JsonLinesAreOneObjectEachWithEveryField) {
  std::ostringstream out;
  server::RequestLog log(server::LogLevel::kInfo, server::LogFormat::kJson, out);
  // The byte e9 alone is not valid UTF-8, which JSON text must be. It has to come out as U+FFFD
  // (ef bf bd), whereas the line feed in the id is valid once escaped and comes back unchanged.
  server::ExchangeRecord failed = Identification("c\n1", "caf\xe9");
  failed.outcome = server::Outcome::kInternalError;
  failed.detail = "storage failure";
  log.Request(failed);
  log.Log(server::LogLevel::kInfo, "loaded 3 new recordings");
  const std::vector<std::string> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 2u) << out.str();

  const nlohmann::json request = nlohmann::json::parse(lines[0]);
  // The level follows the outcome and not the HTTP status, which is still 200 in this record.
  EXPECT_EQ(request["level"], "warn") << "a failure of the server";
  EXPECT_EQ(request["event"], "request");
  EXPECT_EQ(request["method"], "identify");
  EXPECT_EQ(request["outcome"], "internal_error");
  EXPECT_EQ(request["client"], "c\n1");
  EXPECT_EQ(request["peer"], "127.0.0.1:40000");
  EXPECT_EQ(request["status"], 200);
  EXPECT_DOUBLE_EQ(request["latency_ms"].get<double>(), 12.345);
  EXPECT_EQ(request["match"], "caf\xef\xbf\xbd");
  EXPECT_EQ(request["detail"], "storage failure");
  EXPECT_EQ(request["time"].get<std::string>().size(), 24u);

  const nlohmann::json message = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(message["level"], "info");
  EXPECT_EQ(message["message"], "loaded 3 new recordings");
}

// Escape sequences (clear screen, window title), C1 controls as bytes and
// in UTF-8, and the Unicode line separators never reach the log raw.
TEST(RequestLogTest, ControlCharactersNeverReachALineRaw) {
  // The literal is split after \x9b because a hex escape takes in every hex digit that follows, so
  // "\x9b31m" would be read as one oversized character. The expected JSON text below is split for
  // the same reason.
  const std::string hostile =
      "\x1b[2J\x1b]0;owned\x07 \x9b"
      "31m \x85 \xc2\x9b \xe2\x80\xa8 \xe2\x80\xa9 caf\xc3\xa9";
  for (const server::LogFormat format : {server::LogFormat::kText, server::LogFormat::kJson}) {
    std::ostringstream out;
    server::RequestLog log(server::LogLevel::kInfo, format, out);
    log.Request(Identification(hostile, hostile));
    // The free message goes through a second entry point, so its escaping is tested apart from
    // that of the request's fields.
    log.Log(server::LogLevel::kInfo, "upload " + hostile);
    const std::string text = out.str();
    ASSERT_EQ(Lines(text).size(), 2u) << text;
    // The search is by bytes, so \x9b also finds the second byte of the UTF-8 form c2 9b. Neither
    // c3 a9 nor the replacement character's ef bf bd contains one of these bytes, so legitimate
    // output does not trip it.
    for (const char* raw : {"\x1b", "\x07", "\x9b", "\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
      EXPECT_EQ(text.find(raw), std::string::npos) << text;
    }
    if (format == server::LogFormat::kText) {
      // Text escapes byte by byte, so the valid pair c2 9b shows as \xc2\x9b and a stray 9b as
      // \x9b, and a reader can tell them apart.
      EXPECT_NE(text.find("\\x1b[2J\\x1b]0;owned\\x07 \\x9b31m \\x85 \\xc2\\x9b \\xe2\\x80\\xa8"),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("caf\xc3\xa9"), std::string::npos) << "other UTF-8 stays";
    } else {
      EXPECT_NE(text.find("\\u009b \\u2028 \\u2029 caf\xc3\xa9"), std::string::npos) << text;
      // Parsing undoes the JSON escapes, so the valid controls and separators come back whole.
      // Only the two stray bytes, 9b and 85, are changed, each to one U+FFFD.
      EXPECT_EQ(nlohmann::json::parse(Lines(text)[0])["client"],
                "\x1b[2J\x1b]0;owned\x07 \xef\xbf\xbd"
                "31m \xef\xbf\xbd \xc2\x9b \xe2\x80\xa8 \xe2\x80\xa9 caf\xc3\xa9")
          << "escaped, every character kept";
    }
  }
}

TEST(RequestLogTest, LinesBelowTheLevelAreDroppedButTheAnnouncementIsNot) {
  std::ostringstream out;
  server::RequestLog log(server::LogLevel::kWarn, server::LogFormat::kText, out);
  log.Log(server::LogLevel::kDebug, "debug line");
  log.Log(server::LogLevel::kInfo, "info line");
  // An identification that went well is logged at info, so it falls below the warn level as the
  // two lines before it do.
  log.Request(Identification("demo", "t"));
  log.Log(server::LogLevel::kWarn, "warn line");
  log.Log(server::LogLevel::kError, "error line");
  log.Announce("listening on 127.0.0.1:8090");
  const std::vector<std::string> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 3u) << out.str();
  EXPECT_NE(lines[0].find(" warn warn line"), std::string::npos);
  EXPECT_NE(lines[1].find(" error error line"), std::string::npos);
  // The announcement is marked info, a level this log drops, and is written all the same.
  EXPECT_NE(lines[2].find(" info listening on 127.0.0.1:8090"), std::string::npos);
  EXPECT_FALSE(log.Enabled(server::LogLevel::kInfo));
  EXPECT_EQ(server::ParseLogLevel("debug"), server::LogLevel::kDebug);
  EXPECT_FALSE(server::ParseLogLevel("verbose"));
}

}  // namespace
}  // namespace klyra::test
