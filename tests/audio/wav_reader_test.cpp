/*
 * Tests WavReader on files assembled chunk by chunk, covering layouts that must open, layouts that
 * must be refused with an exact message, and the decoding, skipping and short reads that follow.
 * The fixture saves the bytes, opens them and keeps the reported format in a shared member, which
 * the next opening overwrites. Opening checks the structure of the file, whereas an encoding that
 * cannot be decoded is reported only by the first read. Total sample counts come from the declared
 * chunk size, so reads may return fewer.
 */
#include "audio/wav_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace klyra {
namespace {

using test::WavBuilder;
using test::WavFormat;

// In order: compression code (1 PCM, 6 A-law, 7 mu-law), channels, sample rate, bits per sample.
const WavFormat kMono16{1, 1, 8000, 16};
// Holds both 16-bit extremes. Eight samples also make four whole stereo frames.
const std::vector<int16_t> kRamp = {0, 1, -2, 300, -32768, 32767, 7, 8};

class WavReaderTest : public ::testing::Test {
 protected:
  // The running number gives each call its own file, so an earlier reader that is still open keeps
  // its data.
  std::string Save(const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.File("test" + std::to_string(files_++) + ".wav");
    test::WriteBytes(path, bytes);
    return path;
  }
  std::unique_ptr<WavReader> Open(const std::vector<uint8_t>& bytes) {
    // The path string lives only until the reader is constructed.
    return std::make_unique<WavReader>(Save(bytes).c_str(), info_);
  }
  // The message of the exception that opening raises, or "" if it opens.
  std::string OpenFailure(const std::vector<uint8_t>& bytes) {
    // Only WavReaderException is turned into text; another exception would end the test as a
    // failure.
    try {
      Open(bytes);
    } catch (const WavReaderException& e) {
      return e.what();
    }
    return "";
  }
  // Reads up to count samples; reads are not bounded by the data chunk, so
  // callers ask for TotalSamples() to stay inside it.
  std::vector<int16_t> ReadAll(WavReader& reader, uint32_t count) {
    std::vector<int16_t> out(count);
    // Shrinks to the count actually read, so a short read shows as a shorter vector and not as
    // trailing zeros.
    out.resize(reader.ReadSamples(out.data(), count));
    return out;
  }

  test::TempDir dir_;
  int files_ = 0;
  WavFormatInfo info_{};
};

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST_F(WavReaderTest, CanonicalFileReportsFormatAndSamples) {
  const WavFormat format{1, 2, 22050, 16};
  auto bytes = WavBuilder().Format(format).Data(format, kRamp).Bytes();
  // 44 is 12 bytes of RIFF header, 24 of format chunk (8 + 16) and 8 of data chunk header.
  ASSERT_EQ(bytes.size(), 44u + 2 * kRamp.size());
  auto reader = Open(bytes);
  EXPECT_EQ(info_.channels, 2);
  EXPECT_EQ(info_.sampleRate, 22050u);
  EXPECT_EQ(info_.bitsPerSample, 16);
  // Samples are counted over both channels: 8 here, not 4 frames.
  EXPECT_EQ(reader->TotalSamples(), kRamp.size());
  EXPECT_EQ(reader->BytesPerSample(), 2u);
  EXPECT_EQ(ReadAll(*reader, 8), kRamp);
}

// Chunk layouts that open and deliver the samples of the data chunk shown.
TEST_F(WavReaderTest, ChunkWalkVariantsOpen) {
  // Differs from kRamp, so reading the first of two data chunks would be noticed.
  const std::vector<int16_t> other = {5, 5};
  const WavFormat stereo{1, 2, 8000, 16};
  // The channel count tells which format chunk was used. One to three stray bytes at the end are
  // ignored; four or more count as a broken chunk header, as the failure table below shows. An
  // oversized chunk does no harm here because format and data were already found before it.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t channels;
  } cases[] = {
      {"list before format",
       WavBuilder().Chunk("LIST", {1, 2, 3, 4}).Format(kMono16).Data(kMono16, kRamp).Bytes(), 1},
      {"format after data", WavBuilder().Data(kMono16, kRamp).Format(kMono16).Bytes(), 1},
      {"odd chunk with pad byte",
       WavBuilder().Chunk("junk", {9, 9, 9}).Format(kMono16).Data(kMono16, kRamp).Bytes(), 1},
      {"second data chunk wins",
       WavBuilder().Format(kMono16).Data(kMono16, other).Data(kMono16, kRamp).Bytes(), 1},
      {"second format chunk wins",
       WavBuilder().Format(kMono16).Data(kMono16, kRamp).Format(stereo).Bytes(), 2},
      {"fmt with any fourth byte",
       WavBuilder().Chunk("fmtX", test::FormatRecord(kMono16)).Data(kMono16, kRamp).Bytes(), 1},
      {"longer format chunk",
       WavBuilder().Chunk("fmt ", test::FormatRecord(kMono16, 2)).Data(kMono16, kRamp).Bytes(), 1},
      {"one stray byte", WavBuilder().Format(kMono16).Data(kMono16, kRamp).Raw({1}).Bytes(), 1},
      {"three stray bytes",
       WavBuilder().Format(kMono16).Data(kMono16, kRamp).Raw({1, 2, 3}).Bytes(), 1},
      {"huge chunk after data runs past the end",
       WavBuilder()
           .Format(kMono16)
           .Data(kMono16, kRamp)
           .ChunkDeclaring("LIST", 0xFFFFFFF0u, {})
           .Bytes(),
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The format may follow the data, so the reader has to return to the start of the samples once
    // the walk over the chunks is done.
    auto reader = Open(c.bytes);
    EXPECT_EQ(info_.channels, c.channels);
    EXPECT_EQ(ReadAll(*reader, reader->TotalSamples()), kRamp);
  }
}

TEST_F(WavReaderTest, OpeningFailuresCarryTheirMessages) {
  const auto valid = WavBuilder().Format(kMono16).Data(kMono16, kRamp).Bytes();
  // Patches one byte in a copy: offset 3 is the last letter of RIFF, offset 8 the first of WAVE.
  auto withByte = [&](size_t offset, uint8_t value) {
    auto bytes = valid;
    bytes[offset] = value;
    return bytes;
  };
  WavFormat noChannels = kMono16;
  noChannels.channels = 0;
  // A block alignment of 2 leaves the channel count as the only fault.
  noChannels.blockAlignment = 2;
  WavFormat narrowBlocks = kMono16;
  narrowBlocks.channels = 2;
  // One byte per block for two channels leaves less than a byte per sample.
  narrowBlocks.blockAlignment = 1;
  auto cutFormat = WavBuilder().Data(kMono16, kRamp).Bytes();
  const auto record = test::FormatRecord(kMono16);
  // The header declares 16 bytes, but only 10 follow. The data chunk stands before it, so the cut
  // format is the only thing wrong.
  cutFormat.insert(cutFormat.end(), {'f', 'm', 't', ' ', 16, 0, 0, 0});
  cutFormat.insert(cutFormat.end(), record.begin(), record.begin() + 10);

  // Files lacking both chunks report the missing format, so that check comes before the one for
  // data. The same kind of oversized chunk that is harmless after the data hides everything behind
  // it when it comes first.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"empty file", {}, "WAV-file format mismatch!"},
      {"three bytes", Bytes("RIF"), "WAV-file format mismatch!"},
      {"not RIFF", withByte(3, 'X'), "WAV-file format mismatch!"},
      {"not WAVE", withByte(8, 'X'), "WAV-file format mismatch!"},
      {"form type missing",
       {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'},
       "WAV-file format mismatch!"},
      {"RIFF size cut", {'R', 'I', 'F', 'F', 4, 0}, "Wav-file invalid chunk format"},
      {"four stray bytes",
       WavBuilder().Format(kMono16).Data(kMono16, kRamp).Raw({1, 2, 3, 4}).Bytes(),
       "Wav-file invalid chunk format"},
      {"seven stray bytes",
       WavBuilder().Format(kMono16).Data(kMono16, kRamp).Raw({1, 2, 3, 4, 5, 6, 7}).Bytes(),
       "Wav-file invalid chunk format"},
      {"header only", WavBuilder().Bytes(), "Wav-file no format chunk found!"},
      {"no format", WavBuilder().Data(kMono16, kRamp).Bytes(), "Wav-file no format chunk found!"},
      {"neither format nor data", WavBuilder().Chunk("LIST", {}).Bytes(),
       "Wav-file no format chunk found!"},
      {"huge chunk hides the format",
       WavBuilder()
           .ChunkDeclaring("LIST", 0x80000000u, {})
           .Format(kMono16)
           .Data(kMono16, kRamp)
           .Bytes(),
       "Wav-file no format chunk found!"},
      {"no data", WavBuilder().Format(kMono16).Bytes(), "Wav-file no data chunk found!"},
      {"data id compared whole", WavBuilder().Format(kMono16).Chunk("datX", {1, 2}).Bytes(),
       "Wav-file no data chunk found!"},
      {"channel count 0", WavBuilder().Format(noChannels).Data(kMono16, kRamp).Bytes(),
       "Wav-file channel count is 0"},
      {"block alignment below channels",
       WavBuilder().Format(narrowBlocks).Data(kMono16, kRamp).Bytes(),
       "Wav-file block alignment below channel count"},
      {"format chunk cut short", cutFormat, "Wav-file format chunk cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenFailure(c.bytes), c.message);
  }
  EXPECT_THROW(WavReader(dir_.File("missing.wav").c_str(), info_), WavReaderException);
  try {
    // On Linux a directory can be opened for reading like a file and fails only when read, so it
    // needs a case of its own.
    WavReader reader(dir_.Path().c_str(), info_);
    FAIL() << "a directory opened";
  } catch (const WavReaderException& e) {
    EXPECT_STREQ(e.what(), "Could not open wav-file!");
  }
}

// 8-bit PCM is unsigned around 128 and scales by 256: 0xFF gives (255 - 128) * 256 = 32512. Mu-law
// codes are stored inverted: 0xEF becomes 0x10, segment 1 with mantissa 0, so (132 << 1) - 132 =
// 132. Both 0xFF and 0x7F mean zero.
TEST_F(WavReaderTest, OneByteFormatsExpand) {
  const WavFormat pcm8{1, 1, 8000, 8};
  const WavFormat mulaw{7, 1, 8000, 8};
  const struct {
    const char* name;
    WavFormat format;
    std::vector<uint8_t> codes;
    std::vector<int16_t> samples;
  } cases[] = {
      {"pcm8", pcm8, {0x00, 0x80, 0xFF, 0x81}, {-32768, 0, 32512, 256}},
      {"mu-law", mulaw, {0xFF, 0x7F, 0x00, 0x80, 0xEF}, {0, 0, -32124, 32124, 132}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The raw codes go in as a plain chunk, bypassing the encoder, so decoding is checked on its
    // own.
    auto reader = Open(WavBuilder().Format(c.format).Chunk("data", c.codes).Bytes());
    EXPECT_EQ(reader->TotalSamples(), c.codes.size());
    EXPECT_EQ(ReadAll(*reader, reader->TotalSamples()), c.samples);
  }
}

TEST_F(WavReaderTest, MuLawRoundTripsThroughTheEncoder) {
  const WavFormat mulaw{7, 1, 8000, 8};
  std::vector<int16_t> samples;
  // The counter is an int because an int16_t could not reach 32768 and the loop would not end.
  for (int value = -32768; value < 32768; value += 97) samples.push_back(int16_t(value));
  auto reader = Open(WavBuilder().Format(mulaw).Data(mulaw, samples).Bytes());
  const auto decoded = ReadAll(*reader, static_cast<uint32_t>(samples.size()));
  ASSERT_EQ(decoded.size(), samples.size());
  // The fixed 40 covers small values, where a sixteenth is next to nothing. At -32768 the
  // allowance is 2088, enough for the loudest code, which decodes to -32124.
  for (size_t i = 0; i < samples.size(); ++i) {
    // Mu-law keeps about 4 bits of mantissa: the error stays within 1/16.
    EXPECT_NEAR(decoded[i], samples[i], 40 + std::abs(samples[i]) / 16) << i;
  }
}

TEST_F(WavReaderTest, UndecodableFormatsOpenAndFailOnRead) {
  const struct {
    const char* name;
    WavFormat format;
    const char* message;
  } cases[] = {
      {"24-bit PCM", {1, 2, 8000, 24}, "Wav-file unsupported bytes per sample"},
      {"A-law", {6, 1, 8000, 8}, "Wav-file unsupported compression code"},
      {"16-bit mu-law",
       {7, 1, 8000, 16},
       "Wav-file format mismatch (ulaw with bytes per sample != 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening must succeed for these formats; an exception here would fail the test.
    auto reader = Open(WavBuilder().Format(c.format).Data(c.format, kRamp).Bytes());
    int16_t buffer[8];
    try {
      reader->ReadSamples(buffer, 8);
      // Unlike FAIL, this does not leave the test, so the remaining rows still run.
      ADD_FAILURE() << "read succeeded";
    } catch (const WavReaderException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(WavReaderTest, SkipCountsSamplesAndReadsComeBackShort) {
  const WavFormat stereo{1, 2, 8000, 16};
  auto reader = Open(WavBuilder().Format(stereo).Data(stereo, kRamp).Bytes());
  EXPECT_EQ(reader->TotalSamples(), 8u);  // four frames
  // Two samples are one stereo frame; skipping counts samples, not frames.
  reader->SkipSamples(2);
  EXPECT_EQ(ReadAll(*reader, 2), (std::vector<int16_t>{-2, 300}));
  // The data chunk is the last in the file, so the end of the file cuts this read to the four
  // samples left.
  EXPECT_EQ(ReadAll(*reader, 100), (std::vector<int16_t>{-32768, 32767, 7, 8}));
  EXPECT_TRUE(ReadAll(*reader, 100).empty());
  // Doubling this count to get bytes would overflow 64 bits; the skip must still not bring the
  // reader back to readable data.
  reader->SkipSamples(UINT64_MAX);
  EXPECT_TRUE(ReadAll(*reader, 10).empty());
}

TEST_F(WavReaderTest, DataClaimingMoreThanTheFileOpensAndReadsShort) {
  const WavFormat pcm8{1, 1, 8000, 8};
  auto bytes =
      WavBuilder().Format(kMono16).ChunkDeclaring("data", 0xFFFFFFFEu, {1, 0, 2, 0}).Bytes();
  auto reader = Open(bytes);
  // 0xFFFFFFFE bytes at 2 bytes per sample. The total follows the header although only two samples
  // exist, so it says nothing about how much can be read.
  EXPECT_EQ(reader->TotalSamples(), 0x7FFFFFFFu);
  EXPECT_EQ(ReadAll(*reader, 1000), (std::vector<int16_t>{1, 2}));

  auto reader8 = Open(WavBuilder().Format(pcm8).ChunkDeclaring("data", 1000, {0x80, 0x81}).Bytes());
  EXPECT_EQ(reader8->TotalSamples(), 1000u);
  EXPECT_EQ(ReadAll(*reader8, 1000), (std::vector<int16_t>{0, 256}));
}

}  // namespace
}  // namespace klyra
