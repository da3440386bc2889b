// klyra identify --format s16le --rate R --channels C: headerless samples
// from a pipe, identified against a real klyra-server (mono and stereo
// interleaved), and the refusals of bad or missing layout values as usage
// errors.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "served_catalogue.h"
#include "support/child_process.h"
#include "support/piped_child.h"

namespace klyra::cli {
namespace {

using namespace std::chrono_literals;

// The samples as s16le bytes, each written channels times (interleaved).
std::vector<uint8_t> RawBytes(const std::vector<int16_t>& samples, size_t from, size_t to,
                              int channels) {
  std::vector<uint8_t> bytes;
  for (size_t i = from; i < to; ++i) {
    for (int c = 0; c < channels; ++c) {
      bytes.push_back(static_cast<uint8_t>(samples[i] & 0xFF));
      bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(samples[i]) >> 8) & 0xFF));
    }
  }
  return bytes;
}

class RawInputTest : public ServedCatalogue {};

TEST_F(RawInputTest, HeaderlessSamplesFromAPipeAreIdentified) {
  const struct {
    int channels;
    const std::vector<int16_t>* song;
    const char* artist;
  } cases[] = {{1, &first_, "First"}, {2, &second_, "Second"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    klyra::test::PipedChild child({KLYRA_TOOL, "--server", server_->Address(), "--client-id", "raw",
                                   "--json", "identify", "--format", "s16le", "--rate",
                                   std::to_string(kMelodyRate), "--channels",
                                   std::to_string(c.channels), "-"});
    // Seconds 5 to 25 of the song.
    ASSERT_TRUE(child.Write(RawBytes(*c.song, 5 * kMelodyRate, 25 * kMelodyRate, c.channels)));
    ASSERT_EQ(child.Wait(20s), 0) << child.Err();
    // The best match is the song played, whatever the report's layout.
    const std::string report = nlohmann::json::parse(child.Out()).dump();
    EXPECT_NE(report.find("\"artist\":\"" + std::string(c.artist) + "\""), std::string::npos)
        << child.Out();
  }
}

TEST(RawInputUsage, BadOrMissingLayoutValuesAreUsageErrors) {
  const struct {
    std::vector<std::string> options;
    const char* says;
  } cases[] = {
      {{"--format", "s24le", "--rate", "8000", "--channels", "1"}, "--format"},
      {{"--format", "s16le", "--rate", "0", "--channels", "1"}, "--rate"},
      {{"--format", "s16le", "--rate", "44.1k", "--channels", "1"}, "--rate"},
      {{"--format", "s16le", "--rate", "8000", "--channels", "0"}, "--channels"},
      {{"--format", "s16le", "--rate", "8000", "--channels", "9"}, "--channels"},
      {{"--format", "s16le", "--channels", "1"}, "--rate"},
      {{"--format", "s16le", "--rate", "8000"}, "--channels"},
      {{"--rate", "8000", "--channels", "1"}, "--format"},
      {{"--format", "s16le", "--rate", "8000", "--channels", "1", "--scan"}, "--scan"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> command = {KLYRA_TOOL, "--server", "127.0.0.1:1", "--client-id", "raw",
                                        "identify", "-"};
    command.insert(command.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(c.options[1] + " " + c.options.back());
    const klyra::test::ChildResult run = klyra::test::RunChild(command);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace klyra::cli
