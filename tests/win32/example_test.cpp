// The README's example host (example_host.c) run under wine against a test
// redirector and server: what a user copies must work as printed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/operation_fixture.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"
#include "wine_runner.h"
#include "wine_signal.h"

namespace klyra::test {
namespace {

TEST(WineExample, IdentifiesAFileAndPrintsTheSongs) {
  TempDir dir;
  WavFormat format;
  format.sampleRate = KLYRA_TEST_RATE;
  std::vector<int16_t> samples(5 * KLYRA_TEST_RATE);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = klyra_test_sample(static_cast<int32_t>(i));
  WriteWav(dir.File("song.wav"), format, samples);

  LoopbackServer service({Script().Send(
      Ok(Envelope("0",
                  "<RESULTLIST><SONG><CONFIDENCE>87</CONFIDENCE><TIT2>Yesterday</TIT2>"
                  "<TPE1>The Loopbacks</TPE1></SONG></RESULTLIST>")))});
  LoopbackServer redirector({Script().Send(
      LengthAnswer("HTTP/1.1 200 OK", "127.0.0.1\n" + std::to_string(service.Port())))});
  const WineRun run = RunHost(SharedWinePrefix(), "example_host.exe",
                              {"example-client", WindowsPath(dir.File("song.wav")), "127.0.0.1",
                               std::to_string(redirector.Port())});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output,
            "SDK " KLYRA_VERSION "\r\n1. The Loopbacks - Yesterday (confidence 87)\r\n");
  EXPECT_EQ(service.Requests(1).size(), 1u);
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(WineExample, ReadmeQuotesTheExampleAsBuilt) {
  const std::string example =
      FileText(std::string(KLYRA_SOURCE_DIR) + "/tests/win32/example_host.c");
  ASSERT_FALSE(example.empty());
  EXPECT_NE(FileText(std::string(KLYRA_SOURCE_DIR) + "/README.md").find("```c\n" + example + "```"),
            std::string::npos)
      << "README.md must quote tests/win32/example_host.c whole";
}

}  // namespace
}  // namespace klyra::test
