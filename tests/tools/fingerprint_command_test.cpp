#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/excerpt.h"
#include "fingerprint/fingerprint_extractor.h"
#include "fingerprint/sample_scaling.h"
#include "protocol/base64.h"
#include "support/temp_dir.h"
#include "support/test_signal.h"
#include "support/wav_writer.h"

namespace klyra {
namespace {

struct CommandRun {
  int status;
  std::string out, err;
};

class FingerprintCommandTest : public ::testing::Test {
 protected:
  CommandRun Klyra(const std::string& args) {
    const std::string err = dir_.File("stderr.txt");
    const std::string command = std::string(KLYRA_TOOL) + " " + args + " 2>" + err;
    FILE* pipe = popen(command.c_str(), "r");
    CommandRun run{-1, "", ""};
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    run.err = text.str();
    return run;
  }
  // A stereo 16-bit file of the given length whose left channel is music and
  // whose right channel is silent.
  std::string StereoFile(uint32_t rate, uint32_t seconds) {
    const auto left = test::TestSamples(rate, size_t{rate} * seconds, 4);
    std::vector<int16_t> interleaved;
    for (int16_t s : left) interleaved.insert(interleaved.end(), {s, 0});
    const std::string path = dir_.File("song.wav");
    test::WriteWav(path, {1, 2, rate, 16}, interleaved);
    return path;
  }
  // The fingerprint bytes computed in this process from the same excerpt.
  std::vector<uint8_t> ExpectedExcerptBytes(const std::string& path) {
    WavFormatInfo info{};
    WavReader reader(path.c_str(), info);
    Excerpt excerpt;
    EXPECT_EQ(ReadExcerpt(reader, info, excerpt), ExcerptStatus::kOk);
    std::vector<float> scaled(excerpt.samples.size());
    ScaleSamples(excerpt.samples.data(), scaled.size(), scaled.data());
    FingerprintExtractor extractor(info.sampleRate);
    extractor.AddSamples(scaled.data(), static_cast<int32_t>(scaled.size()));
    int32_t size = 0;
    const uint8_t* bytes = extractor.GetFingerprint(size);
    return std::vector<uint8_t>(bytes, bytes + size);
  }

  test::TempDir dir_;
};

TEST_F(FingerprintCommandTest, FormatsCarryTheExcerptsBytes) {
  const std::string path = StereoFile(11025, 12);
  const auto bytes = ExpectedExcerptBytes(path);
  ASSERT_EQ(bytes.size(), 3330u);

  const CommandRun hex = Klyra("fingerprint " + path);
  ASSERT_EQ(hex.status, 0) << hex.err;
  std::string expected;
  char digits[3];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
    expected += digits;
    if (i % 10 == 9) expected += '\n';
  }
  EXPECT_EQ(hex.out, expected);

  const CommandRun base64 = Klyra("fingerprint --format base64 " + path);
  EXPECT_EQ(base64.out, Base64Encode(bytes.data(), bytes.size()) + "\n");
  const CommandRun raw = Klyra("fingerprint " + path + " --format raw");
  EXPECT_EQ(raw.out, std::string(bytes.begin(), bytes.end()));
}

TEST_F(FingerprintCommandTest, WholeAndInfo) {
  const std::string path = StereoFile(11025, 12);
  const CommandRun whole = Klyra("fingerprint --whole " + path);
  ASSERT_EQ(whole.status, 0) << whole.err;
  // 12 s of 331-sample frames.
  EXPECT_EQ(whole.out.size(), size_t{11025 * 12 / 331} * 21);
  EXPECT_EQ(whole.out.substr(0, 21 * 333), Klyra("fingerprint " + path).out);

  const CommandRun info = Klyra("fingerprint --info " + path);
  EXPECT_EQ(info.out,
            "rate: 11025 Hz\nchannels: 2\nbits per sample: 16\nformat: PCM (tag 1)\n"
            "song length: 12 s\nexcerpt offset: 0 s\nexcerpt samples: 110250\n");
  const CommandRun wholeInfo = Klyra("fingerprint --whole --info " + path);
  EXPECT_NE(wholeInfo.out.find("excerpt samples: 132300\n"), std::string::npos);
}

TEST_F(FingerprintCommandTest, FailuresAndUsage) {
  const struct {
    std::string args;
    int status;
    std::string err;  // part of stderr
  } cases[] = {
      {"fingerprint " + dir_.File("missing.wav"), 1, "Could not open wav-file!"},
      {"fingerprint " + StereoFile(11025, 3), 1, "song is too short"},
      {"fingerprint", 2, "Usage"},
      {"fingerprint a.wav --format xml", 2, "Usage"},
      {"", 2, "Usage"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandRun run = Klyra(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_EQ(Klyra("--version").out, "klyra " KLYRA_VERSION "\n");
  EXPECT_EQ(Klyra("fingerprint --help").status, 0);
}

}  // namespace
}  // namespace klyra
