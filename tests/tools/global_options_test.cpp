/*
 * Checks how the global command-line options become the settings handed to the SDK. Most cases go
 * the same way: Parse fills options_ through the CLI11 app bound to it, a ServiceChoice is built
 * from options_, and its Settings() are compared field by field. Two rules lie outside the parser,
 * the required client id and the limit of two redirectors, so their tests parse successfully first
 * and then ask UsageProblem. The client id may also come from the environment, which is why the
 * fixture clears that variable around each test.
 */
#include "global_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace klyra::cli {
namespace {

// app_ writes its results into options_, so a test that parses again has to reset that same object
// and not swap in another.
class GlobalOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A client id exported in the shell that runs the tests would otherwise hide the missing one
    // that ClientIdFromOptionOrEnvironment expects.
    unsetenv(kClientIdVariable);
    AddGlobalOptions(app_, options_);
  }
  void TearDown() override { unsetenv(kClientIdVariable); }

  // Parses arguments (without the program name); false on a usage error.
  bool Parse(std::vector<std::string> arguments) {
    // CLI11 takes the program name from index 0, as in main, so even Parse({}) passes one entry.
    // The pointers borrow from arguments, which outlives the call.
    std::vector<const char*> argv = {"klyra"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    try {
      app_.parse(static_cast<int>(argv.size()), argv.data());
      return true;
    } catch (const CLI::ParseError&) {
      return false;
    }
  }

  CLI::App app_{"test"};
  GlobalOptions options_;
};

TEST_F(GlobalOptionsTest, DefaultsLeaveTheSdkSettingsInForce) {
  ASSERT_TRUE(Parse({}));
  const ServiceChoice choice(options_);
  const KlyraServiceSettings& s = choice.Settings();
  // Null hosts and zero ports stand for options not given, unlike the empty host that the
  // single-redirector tests expect.
  EXPECT_EQ(s.redirectorHost1, nullptr);
  EXPECT_EQ(s.redirectorHost2, nullptr);
  EXPECT_EQ(s.serverHost, nullptr);
  EXPECT_EQ(s.redirectorPort1, 0);
  EXPECT_EQ(s.serverPort, 0);
  EXPECT_FALSE(options_.json);
  EXPECT_FALSE(options_.quiet);
  EXPECT_FALSE(options_.userIdOverride.has_value());
  EXPECT_EQ(options_.MaxWait().count(), static_cast<int64_t>(kDefaultMaxWaitSeconds * 1000));
}

TEST_F(GlobalOptionsTest, RedirectorsInOrderAndServer) {
  ASSERT_TRUE(Parse({"--redirector", "one.example:8080", "--redirector", "two.example", "--server",
                     "id.example:81"}));
  const ServiceChoice choice(options_);
  const KlyraServiceSettings& s = choice.Settings();
  EXPECT_STREQ(s.redirectorHost1, "one.example");
  EXPECT_EQ(s.redirectorPort1, 8080);
  EXPECT_STREQ(s.redirectorHost2, "two.example");
  EXPECT_EQ(s.redirectorPort2, 8090);  // klyra-server's port when none is given
  EXPECT_STREQ(s.serverHost, "id.example");
  EXPECT_EQ(s.serverPort, 81);
}

// The SDK's wait for a silent redirector is cut so that the redirectors
// asked fit in --max-wait, never lengthened past the SDK's own.
TEST_F(GlobalOptionsTest, RedirectorWaitIsCutNeverLengthened) {
  // The bound is shared among the redirectors: 6 s over two gives 3000 ms each, while 3 s for one
  // gives it all 3000 ms. The smallest row, 0.001 s, must come out as 1 ms, since 0 would mean no
  // bound.
  const struct {
    std::vector<std::string> arguments;
    int32_t waitMs;  // 0: the SDK's own wait kept
  } cases[] = {
      {{"--redirector", "a", "--redirector", "b"}, static_cast<int32_t>(kSdkRedirectorWaitMs)},
      {{"--redirector", "a"}, static_cast<int32_t>(kSdkRedirectorWaitMs)},
      {{"--redirector", "a", "--redirector", "b", "--max-wait", "6"}, 3000},
      {{"--redirector", "a", "--max-wait", "3"}, 3000},
      {{"--redirector", "a", "--max-wait", "0"}, 0},
      {{"--redirector", "a", "--max-wait", "0.001"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    // Assigning in place drops what the last row left and keeps the object that app_ is bound to.
    options_ = GlobalOptions{};
    ASSERT_TRUE(Parse(c.arguments));
    EXPECT_EQ(ServiceChoice(options_).Settings().redirectorWaitMs, c.waitMs);
  }
}

// A bracketed IPv6 literal reaches the SDK without its brackets.
TEST_F(GlobalOptionsTest, Ipv6LiteralsLoseTheirBrackets) {
  // The colon after the closing bracket starts the port. Without brackets the colons are
  // ambiguous, so UsageErrors expects a bare ::1 to be refused.
  ASSERT_TRUE(Parse({"--redirector", "[2001:db8::7]", "--server", "[::1]:8090"}));
  const ServiceChoice choice(options_);
  EXPECT_STREQ(choice.Settings().redirectorHost1, "2001:db8::7");
  EXPECT_EQ(choice.Settings().redirectorPort1, 8090);
  EXPECT_STREQ(choice.Settings().serverHost, "::1");
  EXPECT_EQ(choice.Settings().serverPort, 8090);
}

// An empty host is one the SDK cannot resolve: nobody is asked in its place.
TEST_F(GlobalOptionsTest, OneRedirectorIsTheOnlyOneAsked) {
  ASSERT_TRUE(Parse({"--redirector", "127.0.0.1:9000", "--max-wait", "3"}));
  const ServiceChoice choice(options_);
  EXPECT_STREQ(choice.Settings().redirectorHost1, "127.0.0.1");
  EXPECT_STREQ(choice.Settings().redirectorHost2, "");
  EXPECT_EQ(choice.Settings().serverHost, nullptr);
  // Its wait may take the whole bound.
  EXPECT_EQ(choice.Settings().redirectorWaitMs, 3000);
}

TEST_F(GlobalOptionsTest, ServerAloneAsksNoRedirector) {
  ASSERT_TRUE(Parse({"--server", "localhost:8090", "--max-wait", "0"}));
  EXPECT_TRUE(options_.ServerOnly());
  const ServiceChoice choice(options_);
  EXPECT_STREQ(choice.Settings().redirectorHost1, "");
  EXPECT_STREQ(choice.Settings().redirectorHost2, "");
  EXPECT_STREQ(choice.Settings().serverHost, "localhost");
  EXPECT_EQ(choice.Settings().serverPort, 8090);
  EXPECT_EQ(choice.Settings().redirectorWaitMs, 0);  // no bound: the SDK's own wait
}

TEST_F(GlobalOptionsTest, UsageErrors) {
  // 1e300 is finite, but in milliseconds it is far beyond a 64-bit count, so it has to be refused
  // like inf.
  const std::vector<std::vector<std::string>> refused = {
      {"--redirector", "host:0"}, {"--server", "host:99999"}, {"--redirector"},
      {"--max-wait", "-1"},       {"--max-wait", "soon"},     {"--server", "::1"},
      {"--max-wait", "nan"},      {"--max-wait", "inf"},      {"--max-wait", "1e300"},
  };
  for (const auto& arguments : refused) {
    SCOPED_TRACE(arguments.front() + " " + (arguments.size() > 1 ? arguments[1] : ""));
    // Each row gets a fresh app and options, so a parse that stopped halfway cannot affect the
    // next.
    CLI::App app("test");
    GlobalOptions options;
    AddGlobalOptions(app, options);
    std::vector<const char*> argv = {"klyra"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    EXPECT_THROW(app.parse(static_cast<int>(argv.size()), argv.data()), CLI::ParseError);
  }
}

TEST_F(GlobalOptionsTest, ClientIdFromOptionOrEnvironment) {
  ASSERT_TRUE(Parse({}));
  ASSERT_TRUE(UsageProblem(options_).has_value());
  EXPECT_NE(UsageProblem(options_)->find(kClientIdVariable), std::string::npos);

  // The variable stays set for the second Parse on app_ below, where the option has to beat it.
  setenv(kClientIdVariable, "from-env", 1);
  GlobalOptions fromEnvironment;
  CLI::App app("test");
  AddGlobalOptions(app, fromEnvironment);
  const char* argv[] = {"klyra"};
  app.parse(1, argv);
  EXPECT_EQ(fromEnvironment.clientId, "from-env");
  EXPECT_FALSE(UsageProblem(fromEnvironment).has_value());

  // The option wins over the environment.
  ASSERT_TRUE(Parse({"--client-id", "from-option", "--user-id-override", "ABCDEFGHIJ"}));
  EXPECT_EQ(options_.clientId, "from-option");
  EXPECT_EQ(options_.userIdOverride.value_or(""), "ABCDEFGHIJ");
}

TEST_F(GlobalOptionsTest, AtMostTwoRedirectors) {
  // The client id is given so that the redirector count is the one problem left to report.
  ASSERT_TRUE(
      Parse({"--client-id", "c", "--redirector", "a", "--redirector", "b", "--redirector", "c"}));
  ASSERT_TRUE(UsageProblem(options_).has_value());
  EXPECT_NE(UsageProblem(options_)->find("two"), std::string::npos);
}

TEST_F(GlobalOptionsTest, MaxWaitInMilliseconds) {
  ASSERT_TRUE(Parse({"--max-wait", "1.5", "--json", "--quiet"}));
  EXPECT_EQ(options_.MaxWait().count(), 1500);
  EXPECT_TRUE(options_.json);
  EXPECT_TRUE(options_.quiet);
}

}  // namespace
}  // namespace klyra::cli
