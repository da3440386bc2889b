/*
 * Checks how sound files are classified, opened, read by channel and cut into excerpts. The
 * fixture writes a generated signal as WAV and, where another format is needed, has sox convert
 * it; what SoundFile or ReadSoundExcerpt then delivers is compared with the samples kept in memory
 * or with the SDK's own reader. Comparing sample for sample works because the files compared that
 * way are 16-bit WAV or lossless FLAC.
 */
#include "sound_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/excerpt.h"
#include "sound_excerpt.h"
#include "sox.h"
#include "support/operation_fixture.h"
#include "support/temp_dir.h"
#include "support/test_signal.h"
#include "support/wav_writer.h"

namespace klyra::cli {
namespace {

using klyra::test::WavFormat;
using test::Sox;

// One rate for the fixture's files, so a count of n * kRate frames is n seconds.
constexpr uint32_t kRate = 8000;

// Interleaved stereo: the test signal on the left, its negation plus one on
// the right, so that a mix-up of the channels shows.
std::vector<int16_t> Stereo(const std::vector<int16_t>& left) {
  std::vector<int16_t> out;
  for (int16_t s : left) {
    out.push_back(s);
    // Halving keeps the result within 16 bits for every input: -32768 becomes 16385, while its
    // plain negation would not fit. A sample of 1000 gives -499.
    out.push_back(static_cast<int16_t>(-s / 2 + 1));
  }
  return out;
}

class SoundFileTest : public ::testing::Test {
 protected:
  std::string Wav(const std::string& name, double seconds, uint16_t channels,
                  uint16_t formatTag = 1, uint16_t bits = 16) {
    // Holds the left channel of the latest Wav() call only, also for stereo, so its size is the
    // number of frames. A test must compare against it before it writes another file.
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
    // The options stand between input and output because sox applies format options to the file
    // name that follows them.
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(path);
    EXPECT_TRUE(Sox(arguments)) << name;
    return path;
  }

  klyra::test::TempDir dir_;
  std::vector<int16_t> left_;
};

// A mono 16-bit WAV file of 5 s at 8000 Hz whose chunks come in the order
// of layout: 'f' the format, 'd' the data (a tone), 'x' a chunk of an odd
// id, 'h' half the data as a second data chunk.
std::vector<uint8_t> OddWav(const std::string& layout) {
  // Appends the lowest bytes of value, least significant first, as RIFF wants them: 16000 in 2
  // bytes is 0x80, 0x3E.
  const auto le = [](std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  // Writes id, body size and body. No pad byte follows, so a body must have an even length, as
  // those built here do.
  const auto chunk = [&](std::vector<uint8_t>& out, const char* id,
                         const std::vector<uint8_t>& body) {
    out.insert(out.end(), id, id + 4);
    le(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  };
  std::vector<uint8_t> format, data;
  for (const uint32_t v : {1u, 1u}) le(format, v, 2);
  // After format tag and channel count come the sample rate, bytes per second (8000 frames of 2
  // bytes), bytes per frame and bits per sample, 16 bytes in all.
  le(format, 8000, 4);
  le(format, 16000, 4);
  le(format, 2, 2);
  le(format, 16, 2);
  for (const int16_t sample : klyra::test::Tone(5.0, 8000))
    le(data, static_cast<uint16_t>(sample), 2);
  std::vector<uint8_t> chunks;
  for (const char part : layout) {
    if (part == 'f') chunk(chunks, "fmt ", format);
    if (part == 'd') chunk(chunks, "data", data);
    if (part == 'x') chunk(chunks, "\x01\x02zz", {0, 0, 0, 0});
    if (part == 'h') {
      chunk(chunks, "data", std::vector<uint8_t>(data.begin(), data.begin() + data.size() / 2));
    }
  }
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  // The RIFF size counts the "WAVE" word and the chunks but not the first 8 bytes. For "fd" that
  // is 4 + (8 + 16) + (8 + 80000) = 80036.
  le(file, static_cast<uint32_t>(chunks.size() + 4), 4);
  file.insert(file.end(), {'W', 'A', 'V', 'E'});
  file.insert(file.end(), chunks.begin(), chunks.end());
  return file;
}

TEST_F(SoundFileTest, WhichFilesTheSdkReadsItself) {
  const std::string pcm16 = Wav("pcm16.wav", 5, 2);
  // Writes the file while the table below is being built and returns its path, so the layout can
  // stand in the case itself.
  const auto odd = [this](const char* name, const std::string& layout) {
    klyra::test::WriteBytes(dir_.File(name), OddWav(layout));
    return dir_.File(name);
  };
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
      // Layouts the SDK reads: its reader decides, whatever libsndfile says.
      {odd("format-after-data.wav", "df"), true},
      {odd("odd-chunk-id.wav", "fxd"), true},
      {odd("two-data-chunks.wav", "fhh"), true},
      {dir_.File("missing.wav"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SdkReadsFile(c.path), c.sdk);
  }
}

// Every refusal names the file first, then the reason.
TEST_F(SoundFileTest, FilesThatCannotBeReadNameTheFileAndTheCause) {
  klyra::test::WriteBytes(dir_.File("text.wav"), {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  const struct {
    std::string path;
    // Compared as a prefix: the last case stops at the bracket, leaving the detail inside it open.
    std::string message;
  } cases[] = {
      {dir_.File("missing.flac"), dir_.File("missing.flac") + ": No such file or directory"},
      {dir_.File(""), dir_.File("") + ": Is a directory"},
      {dir_.File("text.wav"), dir_.File("text.wav") + ": not an audio file the tool reads ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      const SoundFile file(c.path);
      // Reached only when the constructor did not throw.
      ADD_FAILURE() << "opened";
    } catch (const AudioFileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST_F(SoundFileTest, ChannelsMixedOrPicked) {
  const std::string path = Wav("stereo.wav", 5, 2);
  const std::vector<int16_t> both = Stereo(left_);
  for (const Channel channel : {Channel::kMix, Channel::kLeft, Channel::kRight}) {
    SCOPED_TRACE(ChannelName(channel));
    SoundFile file(path);
    std::vector<int16_t> samples;
    ASSERT_EQ(file.Read(kRate, channel, samples), kRate);
    // Every 97th frame is enough to show a wrong channel and keeps the loop to 83 checks.
    for (size_t i = 0; i < samples.size(); i += 97) {
      const int left = both[2 * i], right = both[2 * i + 1];
      const int sum = left + right;
      // The mean is rounded with halves going away from zero: a sum of 3 gives 2 and -3 gives -2.
      // Integer division alone would give 1 and -1.
      const int mix = sum >= 0 ? (sum + 1) / 2 : (sum - 1) / 2;
      const int expected = channel == Channel::kLeft    ? left
                           : channel == Channel::kRight ? right
                                                        : mix;
      ASSERT_EQ(samples[i], expected) << i;
    }
  }
  // A mono file gives its one channel whatever the choice.
  const std::string mono = Wav("mono.wav", 5, 1);
  for (const Channel channel : {Channel::kMix, Channel::kRight}) {
    SoundFile file(mono);
    std::vector<int16_t> samples;
    file.Read(kRate, channel, samples);
    EXPECT_EQ(samples, std::vector<int16_t>(left_.begin(), left_.begin() + kRate));
  }
}

TEST_F(SoundFileTest, TagsOfTheFile) {
  // Sox() puts each argument in single quotes, so the shell does not take the & as its own
  // operator.
  const std::string flac =
      Converted(Wav("mono.wav", 5, 1), "tagged.flac", {"--comment", "TITLE=Fish & Chips"});
  const SoundTags tags = SoundFile(flac).Tags();
  EXPECT_EQ(tags.title, "Fish & Chips");
  EXPECT_EQ(tags.artist, "");
}

TEST_F(SoundFileTest, FirstChannelFromAnyFrame) {
  const std::string flac = Converted(Wav("stereo.wav", 6, 2), "stereo.flac");
  SoundFile file(flac);
  EXPECT_EQ(file.Channels(), 2u);
  EXPECT_EQ(file.SampleRate(), kRate);
  EXPECT_EQ(file.Frames(), left_.size());
  EXPECT_FALSE(file.SdkDecodes());

  // Positions count frames, not interleaved samples: this skips one second of both channels.
  file.SeekFrame(kRate);
  std::vector<int16_t> samples;
  EXPECT_EQ(file.Read(2 * kRate, Channel::kLeft, samples), 2 * kRate);
  EXPECT_EQ(samples, std::vector<int16_t>(left_.begin() + kRate, left_.begin() + 3 * kRate));
  // Past the end: what is left.
  EXPECT_EQ(file.Read(10 * kRate, Channel::kLeft, samples), 3 * kRate);
  // Read appends to samples: 2 s from the first call and the 3 s that remained of the 6 s file
  // from the second.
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

    // No span is given, so the rule picks the part itself. kLeft is the channel to compare, since
    // the right one holds other values and a mix would differ.
    SoundFile file(flac);
    Excerpt decoded;
    ASSERT_EQ(ReadSoundExcerpt(file, Channel::kLeft, std::nullopt, decoded), ExcerptStatus::kOk);
    EXPECT_EQ(decoded.songSeconds, expected.songSeconds);
    EXPECT_EQ(decoded.startSeconds, expected.startSeconds);
    EXPECT_EQ(decoded.excerptSeconds, expected.excerptSeconds);
    EXPECT_EQ(decoded.sampleRate, expected.sampleRate);
    EXPECT_EQ(decoded.samples, expected.samples);
  }
}

TEST_F(SoundFileTest, RefusalsOfTheRule) {
  const std::string shortFile = Converted(Wav("short.wav", 3.9, 1), "short.flac");
  // 6 s is long enough, so the channel count is the reason for this refusal.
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
    EXPECT_EQ(ReadSoundExcerpt(file, Channel::kMix, std::nullopt, excerpt), c.status);
  }
}

TEST_F(SoundFileTest, ChosenSpan) {
  const std::string wav = Wav("song.wav", 30, 1);
  SoundFile file(wav);
  Excerpt excerpt;
  // The span is start and length in seconds: 12 and 5 select frames 96000 up to, but not
  // including, 136000.
  ASSERT_EQ(ReadSoundExcerpt(file, Channel::kMix, ExcerptSpan{12, 5}, excerpt), ExcerptStatus::kOk);
  EXPECT_EQ(excerpt.startSeconds, 12u);
  EXPECT_EQ(excerpt.excerptSeconds, 5u);
  EXPECT_EQ(excerpt.songSeconds, 30u);
  EXPECT_EQ(excerpt.samples,
            std::vector<int16_t>(left_.begin() + 12 * kRate, left_.begin() + 17 * kRate));
  SoundFile again(wav);
  // 26 + 5 = 31 s runs past the 30 s file. That is thrown as an AudioFileError, not returned as a
  // status. A fresh SoundFile keeps the earlier read's position out of it.
  EXPECT_THROW(ReadSoundExcerpt(again, Channel::kMix, ExcerptSpan{26, 5}, excerpt), AudioFileError);
}

}  // namespace
}  // namespace klyra::cli
