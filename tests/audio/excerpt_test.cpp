/*
 * Runs ReadExcerpt against real WAV files written to a temporary directory. The fixture builds a
 * file, opens it with WavReader and leaves the result in a shared excerpt, which the tests compare
 * with the expected seconds and samples. Samples carry the number of their second, so a wrong
 * start or channel shows up in the values. Refusals come back as a status, but errors of the
 * reader itself arrive as exceptions.
 */
#include "audio/excerpt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace klyra {
namespace {

using test::WavBuilder;
using test::WavFormat;

constexpr uint32_t kRate = 8000;

// Frames of `channels` samples; every sample of the first channel holds the
// second it belongs to, the other channels hold -1.
std::vector<int16_t> Seconds(uint32_t frames, uint16_t channels) {
  std::vector<int16_t> out;
  out.reserve(size_t{frames} * channels);
  for (uint32_t f = 0; f < frames; ++f) {
    // Integer division numbers the seconds: frame 7999 gives 0, frame 8000 gives 1.
    out.push_back(static_cast<int16_t>(f / kRate));
    for (uint16_t c = 1; c < channels; ++c) out.push_back(-1);
  }
  return out;
}

class ExcerptTest : public ::testing::Test {
 protected:
  // Each call overwrites the same file, and the reader is gone before the next one. A
  // WavReaderException passes through to the test.
  ExcerptStatus Read(const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.File("excerpt.wav");
    test::WriteBytes(path, bytes);
    WavFormatInfo info{};
    // Opening fills info, which ReadExcerpt then needs, so the reader must be built first.
    WavReader reader(path.c_str(), info);
    return ReadExcerpt(reader, info, excerpt_);
  }
  // The rate goes only into the header; the sample values are still numbered by kRate.
  ExcerptStatus ReadFrames(uint32_t frames, uint16_t channels, uint32_t rate = kRate) {
    const WavFormat format{1, channels, rate, 16};
    return Read(WavBuilder().Format(format).Data(format, Seconds(frames, channels)).Bytes());
  }

  test::TempDir dir_;
  Excerpt excerpt_;
};

// The row of 10 s less one frame shows that seconds are rounded down: 79999 frames count as 9.
// Three channels at 2 s report kTooShort, so length is judged before the channel count.
TEST_F(ExcerptTest, LengthStartAndChannelRules) {
  const struct {
    const char* name;
    uint32_t frames;
    uint16_t channels;
    ExcerptStatus status;
    uint32_t song, start, seconds;
  } cases[] = {
      {"3.9 s", kRate * 39 / 10, 1, ExcerptStatus::kTooShort, 0, 0, 0},
      {"4 s", kRate * 4, 1, ExcerptStatus::kOk, 4, 0, 4},
      {"9.99 s", kRate * 10 - 1, 1, ExcerptStatus::kOk, 9, 0, 9},
      {"85 s", kRate * 85, 1, ExcerptStatus::kOk, 85, 0, 10},
      {"86 s", kRate * 86, 1, ExcerptStatus::kOk, 86, 65, 10},
      {"stereo 12 s", kRate * 12, 2, ExcerptStatus::kOk, 12, 0, 10},
      {"three channels 60 s", kRate * 60, 3, ExcerptStatus::kNotMonoOrStereo, 0, 0, 0},
      {"three channels 2 s", kRate * 2, 3, ExcerptStatus::kTooShort, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh excerpt per row keeps values of the row before from satisfying the checks.
    excerpt_ = Excerpt{};
    ASSERT_EQ(ReadFrames(c.frames, c.channels), c.status);
    if (c.status != ExcerptStatus::kOk) continue;
    EXPECT_EQ(excerpt_.songSeconds, c.song);
    EXPECT_EQ(excerpt_.startSeconds, c.start);
    EXPECT_EQ(excerpt_.excerptSeconds, c.seconds);
    EXPECT_EQ(excerpt_.durationMs(), int32_t(c.song * 1000));
    EXPECT_EQ(excerpt_.offsetMs(), int32_t(c.start * 1000));
    EXPECT_EQ(excerpt_.sampleRate, kRate);
    // Mono, starting at second T of the first channel.
    // Mono, from second T of the first channel on.
    const auto first = Seconds((c.start + c.seconds) * kRate, 1);
    EXPECT_EQ(excerpt_.samples, std::vector<int16_t>(first.begin() + c.start * kRate, first.end()));
  }
}

TEST_F(ExcerptTest, OneByteFormatsAndTheLeftChannel) {
  const WavFormat pcm8{1, 2, kRate, 8};
  const WavFormat mulaw{7, 1, kRate, 8};
  std::vector<int16_t> stereo;
  for (uint32_t f = 0; f < kRate * 5; ++f) {
    // 16384 is a multiple of 256, so it survives 8-bit PCM exactly. Mixing both channels would
    // give 0, and taking the right one -16384.
    stereo.push_back(16384);
    stereo.push_back(-16384);
  }
  ASSERT_EQ(Read(WavBuilder().Format(pcm8).Data(pcm8, stereo).Bytes()), ExcerptStatus::kOk);
  EXPECT_EQ(excerpt_.samples, std::vector<int16_t>(kRate * 5, 16384));

  const std::vector<int16_t> mono(kRate * 4, 0);
  ASSERT_EQ(Read(WavBuilder().Format(mulaw).Data(mulaw, mono).Bytes()), ExcerptStatus::kOk);
  EXPECT_EQ(excerpt_.samples, mono);
}

TEST_F(ExcerptTest, RefusalsAndShortData) {
  EXPECT_EQ(ReadFrames(kRate * 5, 1, 0), ExcerptStatus::kUnsupportedRate);
  // The limit lies between these two rates: 4000 is refused and 4001 accepted, both with 5 s of
  // audio, so length plays no part.
  EXPECT_EQ(ReadFrames(4000 * 5, 1, 4000), ExcerptStatus::kUnsupportedRate);
  EXPECT_EQ(ReadFrames(4001 * 5, 1, 4001), ExcerptStatus::kOk);

  // The data chunk claims 100 s; the file holds 1 s.
  const WavFormat format{1, 1, kRate, 16};
  auto data = test::EncodeSamples(format, Seconds(kRate, 1));
  EXPECT_EQ(Read(WavBuilder().Format(format).ChunkDeclaring("data", kRate * 200, data).Bytes()),
            ExcerptStatus::kShortRead);
  // A crafted size near 2^32 at a high rate: still bounded by the file.
  const WavFormat fast{1, 1, 768000, 16};
  EXPECT_EQ(Read(WavBuilder().Format(fast).ChunkDeclaring("data", 0xFFFFFFF0u, data).Bytes()),
            ExcerptStatus::kShortRead);
  // The file holds 16000 data bytes, so at most 8000 samples may be kept, whatever the header
  // claims.
  EXPECT_LE(excerpt_.samples.size(), data.size() / 2);

  const WavFormat wide{1, 1, kRate, 24};
  // A 24-bit file opens and fails only when its samples are read; ReadExcerpt lets that exception
  // out instead of turning it into a status.
  EXPECT_THROW(Read(WavBuilder().Format(wide).Data(wide, Seconds(kRate * 5, 1)).Bytes()),
               WavReaderException);
}

TEST(ExcerptMessageTest, Texts) {
  EXPECT_STREQ(ExcerptMessage(ExcerptStatus::kTooShort), "song is too short");
  EXPECT_STREQ(ExcerptMessage(ExcerptStatus::kNotMonoOrStereo), "neither mono nor stereo");
  EXPECT_STREQ(ExcerptMessage(ExcerptStatus::kShortRead), "error when reading wav file");
  EXPECT_STREQ(ExcerptMessage(ExcerptStatus::kUnsupportedRate), "sample rate not supported");
}

}  // namespace
}  // namespace klyra
