// Where the SDK's diagnostic lines go: standard error by default, the host's
// callback with their level, nowhere (null callback or a level above theirs),
// and standard output after klyra_reset_log_sink. A ping without any service
// writes four lines: each redirector's failure, the fallback to the default
// server and the guard's network exception.
#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "capi_fixture.h"

namespace klyra::test {
namespace {

using Lines = std::vector<std::pair<int32_t, std::string>>;

const char* const kPingLines[] = {
    "could not connect to redirector; redirect failed",
    "could not connect to redirector; redirect failed",
    "all redirectors failed, using default server",
    "catch(NetworkException& e) ",
};

void KLYRA_C_CALL Collect(void* user, int32_t level, const char* line) {
  static_cast<Lines*>(user)->emplace_back(level, line);
}

class CapiLogSink : public ::testing::Test {
 protected:
  void TearDown() override { klyra_reset_log_sink(); }

  // Standard output during a ping that fails everywhere.
  std::string PingNowhere() {
    PointAtServer(LoopbackServer::UnusedPort());
    Owned<klyra_client_t> client = NewCapiClient();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(klyra_client_ping(client.get()), KLYRA_NETWORK_ERROR);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(CapiLogSink, StandardErrorByDefault) {
  // The default holds until a host chooses, once per process: the check runs
  // in a fresh process of this test alone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string lines;
  for (const char* line : kPingLines) lines += std::string(line) + "\n";
  const std::string escaped = std::regex_replace(lines, std::regex("[()&]"), "\\$&");
  EXPECT_EXIT(std::exit(PingNowhere().empty() ? 0 : 1), ::testing::ExitedWithCode(0),
              "^" + escaped + "$");
}

TEST_F(CapiLogSink, StandardOutputAfterReset) {
  std::string expected;
  for (const char* line : kPingLines) expected += std::string(line) + "\n";
  klyra_set_log_sink(nullptr, KLYRA_LOG_INFO, nullptr);
  klyra_reset_log_sink();
  EXPECT_EQ(PingNowhere(), expected);
}

TEST_F(CapiLogSink, LinesGoToTheCallbackAsWarnings) {
  for (int32_t level : {KLYRA_LOG_INFO, KLYRA_LOG_WARNING}) {
    Lines lines;
    klyra_set_log_sink(Collect, level, &lines);
    EXPECT_EQ(PingNowhere(), "");
    Lines expected;
    for (const char* line : kPingLines) expected.emplace_back(KLYRA_LOG_WARNING, line);
    EXPECT_EQ(lines, expected);
  }
}

TEST_F(CapiLogSink, DroppedWithoutCallbackOrAboveTheirLevel) {
  Lines lines;
  klyra_set_log_sink(Collect, KLYRA_LOG_ERROR, &lines);
  EXPECT_EQ(PingNowhere(), "");
  klyra_set_log_sink(nullptr, KLYRA_LOG_INFO, &lines);
  EXPECT_EQ(PingNowhere(), "");
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace klyra::test
