/*
 * Runs the built command line tool as a child process and compares its output, error text and exit
 * status with expected values. The fixture writes audio files into a temporary directory, and
 * expected fingerprints are computed in this process with the library's reader, scaler and
 * extractor. That makes these tests check the tool's handling of options, files and formats
 * against the library, not the fingerprint values themselves. They need a POSIX shell, and some
 * need sox.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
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

// status is the exit code, or -1 when the tool did not exit normally, such as after a signal.
struct CommandRun {
  int status;
  std::string out, err;
};

class FingerprintCommandTest : public ::testing::Test {
 protected:
  // Standard output comes through the pipe and stderr through a file, which keeps the two apart.
  // Each run overwrites that file.
  CommandRun Klyra(const std::string& args) {
    const std::string err = dir_.File("stderr.txt");
    // The shell splits args at spaces, so one string can hold several options, but a path with a
    // space would break apart.
    const std::string command = std::string(KLYRA_TOOL) + " " + args + " 2>" + err;
    FILE* pipe = popen(command.c_str(), "r");
    CommandRun run{-1, "", ""};
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, got);
    // pclose waits for the child to end, so the stderr file is complete when it is read below.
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
  std::string StereoFile(uint32_t rate, uint32_t seconds, const std::string& name = "song.wav") {
    const auto left = test::TestSamples(rate, size_t{rate} * seconds, 4);
    std::vector<int16_t> interleaved;
    // Each left sample is followed by a zero for the right channel, so taking the left channel and
    // mixing both give different signals.
    for (int16_t s : left) interleaved.insert(interleaved.end(), {s, 0});
    const std::string path = dir_.File(name);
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
    // Copies the bytes out while the extractor that returned the pointer still exists.
    return std::vector<uint8_t>(bytes, bytes + size);
  }

  // The framework makes a new fixture for each test, so files of one test are not seen by another.
  test::TempDir dir_;
};

TEST_F(FingerprintCommandTest, FormatsCarryTheExcerptsBytes) {
  const std::string path = StereoFile(11025, 12);
  const auto bytes = ExpectedExcerptBytes(path);
  // Ten seconds at 11025 Hz are 110250 samples, or 333 whole frames of 331, at ten bytes each.
  ASSERT_EQ(bytes.size(), 3330u);

  const CommandRun hex = Klyra("fingerprint --channel left " + path);
  ASSERT_EQ(hex.status, 0) << hex.err;
  std::string expected;
  // Two hex digits and the terminating null that snprintf writes.
  char digits[3];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
    expected += digits;
    // Ten bytes make one frame, so the hex output has one line per frame.
    if (i % 10 == 9) expected += '\n';
  }
  EXPECT_EQ(hex.out, expected);

  const CommandRun base64 = Klyra("fingerprint --channel left --format base64 " + path);
  EXPECT_EQ(base64.out, Base64Encode(bytes.data(), bytes.size()) + "\n");
  // Here the options follow the file name, which checks that their order does not matter.
  const CommandRun raw = Klyra("fingerprint " + path + " --format raw --channel left");
  EXPECT_EQ(raw.out, std::string(bytes.begin(), bytes.end()));
  // The tool's own decoder of a FLAC copy gives the same bytes, also as JSON.
  const std::string flac = dir_.File("song.flac");
  // FLAC is lossless, so the decoded samples and thus the bytes must match the WAV's.
  ASSERT_EQ(std::system(("sox " + path + " " + flac).c_str()), 0);
  const CommandRun json = Klyra("fingerprint --json " + flac + " --channel left");
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["fingerprint"], Base64Encode(bytes.data(), bytes.size()));
  EXPECT_EQ(document["frames"], 333);
  EXPECT_EQ(document["channel"], "left");
  EXPECT_EQ(document["code"], 0);
  // The default mix of a file with a silent right channel is another signal.
  const CommandRun mix = Klyra("fingerprint --format base64 " + flac);
  EXPECT_NE(mix.out, base64.out);
}

// Several inputs (files and folders): one block or JSON line per file, and
// the first failing file's code.
// With --channel left the SDK's own reader decides, as for identify: WAV
// layouts that libsndfile refuses (the format after the data, a chunk of an
// odd id, two data chunks) give the SDK's excerpt and its fingerprint.
TEST_F(FingerprintCommandTest, LeftChannelTakesTheLayoutsTheSdkReads) {
  const test::WavFormat mono{1, 1, 8000, 16};
  const std::vector<int16_t> samples = test::TestSamples(8000, 8000 * 10, 4);
  // Five seconds for each of the two data chunks. The expected bytes come from the same file
  // through the library's reader, so the test does not state how the chunks are combined.
  const std::vector<int16_t> half(samples.begin(), samples.begin() + samples.size() / 2);
  const struct {
    const char* name;
    // The chained calls return a reference to a temporary builder; this member copies it before
    // the temporary is destroyed.
    test::WavBuilder file;
  } cases[] = {
      {"format-after-data.wav", test::WavBuilder().Data(mono, samples).Format(mono)},
      {"odd-chunk-id.wav",
       test::WavBuilder().Format(mono).Chunk("\x01\x02zz", {0, 0, 0, 0}).Data(mono, samples)},
      {"two-data-chunks.wav", test::WavBuilder().Format(mono).Data(mono, half).Data(mono, half)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File(c.name);
    c.file.Save(path);
    const CommandRun run = Klyra("fingerprint --channel left --format base64 " + path);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> expected = ExpectedExcerptBytes(path);
    EXPECT_EQ(run.out, Base64Encode(expected.data(), expected.size()) + "\n");
    const CommandRun info = Klyra("fingerprint --channel left --info " + path);
    EXPECT_NE(info.out.find("format: WAV (Microsoft), Signed 16 bit PCM\n"), std::string::npos)
        << info.out;
  }
}

TEST_F(FingerprintCommandTest, SeveralFiles) {
  const std::string path = StereoFile(11025, 12);
  const std::string folder = dir_.File("folder");
  // Puts one file at the top, one in a subfolder, and a text file that must not show up in the
  // results.
  ASSERT_EQ(std::system(("mkdir -p " + folder + "/sub && sox " + path + " " + folder +
                         "/sub/b.flac && cp " + path + " " + folder + "/a.wav && touch " + folder +
                         "/notes.txt")
                            .c_str()),
            0);
  const CommandRun lines =
      Klyra("fingerprint --jsonl --jobs 2 " + folder + " " + dir_.File("missing.ogg"));
  // The missing file sets the status, yet it still gets its own JSON line next to the two good
  // files.
  EXPECT_EQ(lines.status, 1);
  EXPECT_NE(lines.err.find("missing.ogg: No such file or directory"), std::string::npos)
      << lines.err;
  std::vector<std::string> files;
  std::istringstream in(lines.out);
  for (std::string line; std::getline(in, line);) {
    files.push_back(nlohmann::json::parse(line)["file"]);
  }
  // With two jobs the lines may come in any order, so both lists are sorted before they are
  // compared.
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected = {dir_.File("missing.ogg"), folder + "/a.wav",
                                       folder + "/sub/b.flac"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
  const CommandRun text = Klyra("fingerprint --format base64 " + path + " " + path);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.find(path + ":\n  "), 0u) << text.out;
  // Raw output of two files is refused as a usage error, status 2.
  EXPECT_EQ(Klyra("fingerprint --format raw " + path + " " + path).status, 2);
}

TEST_F(FingerprintCommandTest, WholeAndInfo) {
  const std::string path = StereoFile(11025, 12);
  const CommandRun whole = Klyra("fingerprint --whole --channel left " + path);
  ASSERT_EQ(whole.status, 0) << whole.err;
  // 12 s of 331-sample frames.
  EXPECT_EQ(whole.out.size(), size_t{11025 * 12 / 331} * 21);
  // The excerpt starts at 0 s, so its 333 lines must equal the first 333 of the whole file.
  EXPECT_EQ(whole.out.substr(0, 21 * 333), Klyra("fingerprint --channel left " + path).out);

  const CommandRun info = Klyra("fingerprint --info " + path);
  EXPECT_EQ(info.out,
            "rate: 11025 Hz\nchannels: 2\nformat: WAV (Microsoft), Signed 16 bit PCM\n"
            "channel: mix\nsong length: 12 s\nexcerpt offset: 0 s\nexcerpt samples: 110250\n");
  const CommandRun span = Klyra("fingerprint --info --offset 2 --length 5 " + path);
  // 5 s at 11025 Hz are 55125 samples.
  EXPECT_NE(span.out.find("excerpt offset: 2 s\nexcerpt samples: 55125\n"), std::string::npos)
      << span.out;
  const CommandRun wholeInfo = Klyra("fingerprint --whole --info " + path);
  EXPECT_NE(wholeInfo.out.find("excerpt samples: 132300\n"), std::string::npos);
}

TEST_F(FingerprintCommandTest, FailuresAndUsage) {
  ASSERT_EQ(std::system(("mkdir -p " + dir_.File("empty")).c_str()), 0);
  // Status 1 stands for files that cannot be used, 2 for a wrong command line. The a.wav in the
  // usage cases is not created by this test, so their status 2 comes from the options and not from
  // the file.
  const struct {
    std::string args;
    int status;
    std::string err;  // part of stderr
  } cases[] = {
      {"fingerprint " + dir_.File("missing.wav"), 1,
       "klyra: error 1 (failure): " + dir_.File("missing.wav") + ": No such file or directory"},
      {"fingerprint " + StereoFile(11025, 3, "short.wav"), 1,
       "short.wav: song is too short (3 s; at least 4 s)"},
      {"fingerprint --channel left " + StereoFile(11025, 3, "short.wav"), 1,
       "short.wav: song is too short (3 s; at least 4 s)"},
      {"fingerprint " + StereoFile(11025, 6, "six.wav") + " --offset 3", 1,
       "six.wav: the excerpt from 3 s for 10 s ends after the file's 6 s"},
      {"fingerprint a.wav --channel both", 2, "run 'klyra fingerprint --help'"},
      {"fingerprint " + dir_.File("empty"), 1, "no audio file in the folders given"},
      {"fingerprint", 2, "klyra fingerprint: FILE is required"},
      {"fingerprint a.wav --format xml", 2, "run 'klyra fingerprint --help'"},
      {"", 2, "no subcommand given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandRun run = Klyra(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // A failing run must leave stdout empty, so that a script reading it takes no partial result.
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_EQ(Klyra("--version").out, "klyra " KLYRA_VERSION "\n");
  EXPECT_EQ(Klyra("fingerprint --help").status, 0);
}

}  // namespace
}  // namespace klyra
