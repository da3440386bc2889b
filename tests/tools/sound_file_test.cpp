#include "sound_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/excerpt.h"
#include "sound_excerpt.h"
#include "sox.h"
#include "support/temp_dir.h"
#include "support/test_signal.h"
#include "support/wav_writer.h"

namespace klyra::cli {
namespace {

using klyra::test::WavFormat;
using test::Sox;

constexpr uint32_t kRate = 8000;

// Interleaved stereo: the test signal on the left, its negation plus one on
// the right, so that a mix-up of the channels shows.
std::vector<int16_t> Stereo(const std::vector<int16_t>& left) {
  std::vector<int16_t> out;
  for (int16_t s : left) {
    out.push_back(s);
    out.push_back(static_cast<int16_t>(-s / 2 + 1));
  }
  return out;
}

class SoundFileTest : public ::testing::Test {
 protected:
  std::string Wav(const std::string& name, double seconds, uint16_t channels,
                  uint16_t formatTag = 1, uint16_t bits = 16) {
    left_ = klyra::test::TestSamples(kRate, static_cast<size_t>(seconds * kRate));
    const std::string path = dir_.File(name);
    const WavFormat format{formatTag, channels, kRate, bits};
    klyra::test::WriteWav(path, format, channels == 2 ? Stereo(left_) : left_);
    return path;
  }
  std::string Converted(const std::string& from, const std::string& name,
                        std::vector<std::string> options = {}) {
    const std::string path = dir_.File(name);
    std::vector<std::string> arguments = {from};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(path);
    EXPECT_TRUE(Sox(arguments)) << name;
    return path;
  }

  klyra::test::TempDir dir_;
  std::vector<int16_t> left_;
};

TEST_F(SoundFileTest, WhichFilesTheSdkReadsItself) {
  const std::string pcm16 = Wav("pcm16.wav", 5, 2);
  const struct {
    std::string path;
    bool sdk;
  } cases[] = {
      {pcm16, true},
      {Wav("pcm8.wav", 5, 1, 1, 8), true},
      {Wav("mulaw.wav", 5, 1, 7, 8), true},
      {Converted(pcm16, "pcm24.wav", {"-b", "24"}), false},
      {Converted(pcm16, "float.wav", {"-e", "floating-point", "-b", "32"}), false},
      {Converted(pcm16, "song.flac"), false},
      {Converted(pcm16, "song.ogg"), false},
      {Converted(pcm16, "song.aiff"), false},
      {dir_.File("missing.wav"), true},  // the SDK reports the file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SdkReadsFile(c.path), c.sdk);
  }
  klyra::test::WriteBytes(dir_.File("text.wav"), {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  EXPECT_TRUE(SdkReadsFile(dir_.File("text.wav")));
  EXPECT_THROW(SoundFile(dir_.File("missing.flac")), AudioFileError);
}

TEST_F(SoundFileTest, FirstChannelFromAnyFrame) {
  const std::string flac = Converted(Wav("stereo.wav", 6, 2), "stereo.flac");
  SoundFile file(flac);
  EXPECT_EQ(file.Channels(), 2u);
  EXPECT_EQ(file.SampleRate(), kRate);
  EXPECT_EQ(file.Frames(), left_.size());
  EXPECT_FALSE(file.SdkDecodes());

  file.SeekFrame(kRate);
  std::vector<int16_t> samples;
  EXPECT_EQ(file.ReadFirstChannel(2 * kRate, samples), 2 * kRate);
  EXPECT_EQ(samples, std::vector<int16_t>(left_.begin() + kRate, left_.begin() + 3 * kRate));
  // Past the end: what is left.
  EXPECT_EQ(file.ReadFirstChannel(10 * kRate, samples), 3 * kRate);
  EXPECT_EQ(samples.size(), 5 * kRate);
}

// A lossless file gives the very excerpt that the SDK takes from the WAV.
TEST_F(SoundFileTest, ExcerptEqualsTheSdkRuleOnTheWav) {
  for (double seconds : {4.5, 12.0, 86.2}) {
    SCOPED_TRACE(seconds);
    const std::string wav = Wav("song.wav", seconds, 2);
    const std::string flac = Converted(wav, "song.flac");

    WavFormatInfo info{};
    WavReader reader(wav.c_str(), info);
    Excerpt expected;
    ASSERT_EQ(ReadExcerpt(reader, info, expected), ExcerptStatus::kOk);

    SoundFile file(flac);
    Excerpt decoded;
    ASSERT_EQ(ReadSoundExcerpt(file, decoded), ExcerptStatus::kOk);
    EXPECT_EQ(decoded.songSeconds, expected.songSeconds);
    EXPECT_EQ(decoded.startSeconds, expected.startSeconds);
    EXPECT_EQ(decoded.excerptSeconds, expected.excerptSeconds);
    EXPECT_EQ(decoded.sampleRate, expected.sampleRate);
    EXPECT_EQ(decoded.samples, expected.samples);
  }
}

TEST_F(SoundFileTest, RefusalsOfTheRule) {
  const std::string shortFile = Converted(Wav("short.wav", 3.9, 1), "short.flac");
  const std::string three = Converted(Wav("mono.wav", 6, 1), "three.flac", {"-c", "3"});
  const struct {
    std::string path;
    ExcerptStatus status;
  } cases[] = {
      {shortFile, ExcerptStatus::kTooShort},
      {three, ExcerptStatus::kNotMonoOrStereo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SoundFile file(c.path);
    Excerpt excerpt;
    EXPECT_EQ(ReadSoundExcerpt(file, excerpt), c.status);
  }
}

}  // namespace
}  // namespace klyra::cli
