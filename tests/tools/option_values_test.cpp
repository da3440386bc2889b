// The option texts a person types back from the tool's output: times as
// scans print them and song ids as uploads print them, as tables of texts
// and what they read as.
#include "option_values.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace klyra::cli {
namespace {

TEST(OptionValuesTest, ClockTexts) {
  const struct {
    std::string text;
    std::optional<uint32_t> seconds;
  } cases[] = {
      {"0", 0},
      {"130", 130},
      {"2:10", 130},
      {"0:05", 5},
      {"1:02:10", 3730},
      {"100:00", 6000},  // minutes past an hour in the first field
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"71582788:16", std::nullopt},  // beyond 2^32 - 1 seconds
      {"2:1", std::nullopt},          // two digits after a colon, as printed
      {"2:60", std::nullopt},
      {"1:60:00", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {":10", std::nullopt},
      {"2:", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {" 5", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseClockText(c.text), c.seconds);
  }
}

TEST(OptionValuesTest, ClockTextRoundTrips) {
  for (const uint32_t seconds : {0u, 9u, 59u, 60u, 130u, 3599u, 3600u, 3730u, 86399u, 360000u}) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(ParseClockText(ClockText(seconds)), seconds);
  }
  EXPECT_EQ(ClockText(130), "2:10");
  EXPECT_EQ(ClockText(3730), "1:02:10");
}

TEST(OptionValuesTest, SongIdTexts) {
  const struct {
    std::string text;
    std::optional<int32_t> song;
  } cases[] = {
      {"11", 11},
      {"11-1", 11},
      {"0", 0},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"11-", std::nullopt},
      {"-1", std::nullopt},
      {"11-1-2", std::nullopt},
      {"11-x", std::nullopt},
      {"", std::nullopt},
      {"eleven", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseSongIdText(c.text), c.song);
  }
}

// The transforms store the plain number and refuse with a message that
// names the accepted forms and the range, never CLI11's own.
TEST(OptionValuesTest, TransformsInAnApp) {
  const struct {
    std::string option, value;
    std::string stored;   // the text the option holds, when accepted
    std::string refusal;  // a part of the error, when refused
  } cases[] = {
      {"--offset", "2:10", "130", ""},
      {"--offset", "x", "", "give seconds (130), m:ss (2:10) or h:mm:ss"},
      {"--window", "60", "60", ""},
      {"--window", "61", "", "'61' is out of range: from 0:04 (4) to 1:00 (60)"},
      {"--song", "11-1", "11", ""},
      {"--song", "1e3", "", "give the number identify prints (11) or the id upload prints (11-1)"},
      {"--jobs", "64", "64", ""},
      {"--jobs", "65", "", "'65' is out of range: 1 to 64"},
      {"--jobs", "1797693134862315708145", "", "is not a whole number (1 to 64)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option + " " + c.value);
    CLI::App app;
    std::string offset, window, song, jobs;
    app.add_option("--offset", offset)->transform(SecondsValue(0, 4294967295u));
    app.add_option("--window", window)->transform(SecondsValue(4, 60));
    app.add_option("--song", song)->transform(SongIdValue());
    app.add_option("--jobs", jobs)->transform(WholeNumberValue(1, 64));
    try {
      app.parse({c.value, c.option});  // CLI11 reads the vector from its end
      EXPECT_TRUE(c.refusal.empty());
      EXPECT_EQ(offset + window + song + jobs, c.stored);
    } catch (const CLI::ParseError& e) {
      EXPECT_FALSE(c.refusal.empty()) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("0000000"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace klyra::cli
