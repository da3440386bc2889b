/*
 * Sends synthetic signals through the extractor and checks the bytes that come back: ten bytes for
 * each whole 30 ms frame, with samples short of a frame giving none. Most cases go through one
 * helper that feeds a signal in blocks and copies out the result, so block size and sample rate
 * are the main things varied. The values themselves are checked against a slow reference
 * computation and one stored fingerprint. The last test covers the scaling from 16-bit samples to
 * floats that precedes extraction.
 */
#include "fingerprint/fingerprint_extractor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fingerprint/fourier_power.h"
#include "fingerprint/sample_scaling.h"
#include "support/reference_power.h"
#include "support/test_signal.h"

namespace klyra {
namespace {

// Returns a copy, because FingerprintInBlocks destroys its extractor on return and the bytes have
// to outlive it.
std::vector<uint8_t> Fingerprint(FingerprintExtractor& extractor) {
  int32_t size = -1;
  const uint8_t* bytes = extractor.GetFingerprint(size);
  return std::vector<uint8_t>(bytes, bytes + size);
}

// Feeds signal in blocks of the given size (the last one shorter).
std::vector<uint8_t> FingerprintInBlocks(uint32_t rate, const std::vector<float>& signal,
                                         size_t block) {
  FingerprintExtractor extractor(rate);
  for (size_t at = 0; at < signal.size(); at += block) {
    const size_t count = std::min(block, signal.size() - at);
    // EXPECT rather than ASSERT, since the ASSERT macros return without a value and so cannot be
    // used in a function that returns a vector.
    EXPECT_TRUE(extractor.AddSamples(signal.data() + at, static_cast<int32_t>(count)));
  }
  return Fingerprint(extractor);
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Two hex digits and the terminating zero that snprintf writes.
  char digits[3];
  for (uint8_t b : bytes) {
    std::snprintf(digits, sizeof(digits), "%02x", b);
    out += digits;
  }
  return out;
}

TEST(FingerprintExtractorTest, FrameLengths) {
  // A frame is 30 ms rounded to whole samples: 11025 Hz gives 330.75 and so 331, while the exact
  // half at 22050 Hz, 661.5, goes down to 661. The FFT length is the next power of two, so 661
  // samples need 1024.
  const struct {
    uint32_t rate;
    int32_t frame, fft;
  } cases[] = {{8000, 240, 256},   {11025, 331, 512},   {16000, 480, 512},  {22050, 661, 1024},
               {32000, 960, 1024}, {44100, 1323, 2048}, {48000, 1440, 2048}};
  for (const auto& c : cases) {
    EXPECT_EQ(FingerprintExtractor::FrameLength(c.rate), c.frame) << c.rate;
    EXPECT_EQ(FftLength(c.frame), c.fft) << c.rate;
  }
}

TEST(FingerprintExtractorTest, RowsPerSecond) {
  // Only whole frames count: 441000 / 1323 is 333.3, so 333 rows of 10 bytes. One sample short of
  // a frame (1322) gives nothing, and exactly one frame (240 at 8000 Hz) gives one row.
  const struct {
    uint32_t rate;
    size_t samples;
    size_t bytes;
  } cases[] = {{44100, 441000, 3330}, {22050, 220500, 3330}, {44100, 1322, 0}, {8000, 240, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(FingerprintInBlocks(c.rate, test::TestSignal(c.rate, c.samples), c.samples).size(),
              c.bytes);
  }
}

TEST(FingerprintExtractorTest, BlockSizesDoNotChangeTheBytes) {
  const uint32_t rate = 22050;
  // The extra 123 samples leave an unfinished frame at the end: 44223 / 661 is 66.9, so 66 rows
  // are expected and the rest is dropped.
  const auto signal = test::TestSignal(rate, rate * 2 + 123, 9);
  const auto whole = FingerprintInBlocks(rate, signal, signal.size());
  ASSERT_EQ(whole.size(), signal.size() / 661 * 10);
  // The sizes sit around the 661-sample frame: far below it, one less, equal, one more, and a
  // block holding sixteen whole frames with 5 samples left over.
  for (size_t block : {1, 7, 660, 661, 662, 1000, 661 * 16 + 5}) {
    EXPECT_EQ(FingerprintInBlocks(rate, signal, block), whole) << block;
  }
  // Reading the fingerprint part way changes nothing either.
  FingerprintExtractor extractor(rate);
  extractor.AddSamples(signal.data(), 5000);
  int32_t size = 0;
  extractor.GetFingerprint(size);
  // 5000 samples hold 7 whole frames (4627 samples). The other 373 must survive the read, or the
  // rows after it would start at the wrong sample.
  EXPECT_EQ(size, 70);
  extractor.AddSamples(signal.data() + 5000, static_cast<int32_t>(signal.size() - 5000));
  EXPECT_EQ(Fingerprint(extractor), whole);
}

TEST(FingerprintExtractorTest, NullCountAndSilence) {
  FingerprintExtractor extractor(44100);
  const std::vector<float> zeros(1323 * 3, 0.0f);
  EXPECT_FALSE(extractor.AddSamples(nullptr, 10));
  EXPECT_FALSE(extractor.AddSamples(zeros.data(), -1));
  // A count of zero is accepted and adds nothing, unlike a null pointer or a negative count.
  EXPECT_TRUE(extractor.AddSamples(zeros.data(), 0));
  EXPECT_TRUE(Fingerprint(extractor).empty());
  EXPECT_TRUE(extractor.AddSamples(zeros.data(), static_cast<int32_t>(zeros.size())));
  // Silence still makes rows: three frames of zeros give 30 zero bytes, not an empty fingerprint.
  EXPECT_EQ(Fingerprint(extractor), std::vector<uint8_t>(30, 0));
}

// Rates the band table cannot serve make no frames, and never loop: a frame
// length of 0 (below 17 Hz) included.
TEST(FingerprintExtractorTest, UnservedRatesGiveAnEmptyFingerprint) {
  const auto signal = test::TestSignal(4000, 4000);
  // 4000 and 768001 lie just outside the served range, whose ends 4001 and 768000 are checked
  // below.
  for (uint32_t rate : {0u, 1u, 16u, 17u, 49u, 50u, 1000u, 4000u, 768001u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(rate);
    EXPECT_FALSE(FingerprintExtractor::SupportsRate(rate));
    FingerprintExtractor extractor(rate);
    // An unserved rate is not an error to the caller: the samples are accepted, and only the
    // fingerprint stays empty.
    EXPECT_TRUE(extractor.AddSamples(signal.data(), static_cast<int32_t>(signal.size())));
    EXPECT_TRUE(Fingerprint(extractor).empty());
  }
  for (uint32_t rate : {4001u, 8000u, 768000u})
    EXPECT_TRUE(FingerprintExtractor::SupportsRate(rate));
}

// Every byte against the slow double-precision pipeline; the FFT's rounding
// may move a value across a level boundary in rare cases only.
TEST(FingerprintExtractorTest, RowsMatchTheDirectComputation) {
  for (uint32_t rate : {4001u, 4015u, 6000u, 8000u, 11025u, 16000u, 22050u, 44100u, 48000u}) {
    SCOPED_TRACE(rate);
    const int32_t length = FingerprintExtractor::FrameLength(rate);
    const size_t frames = 20;
    const auto signal = test::TestSignal(rate, frames * length, rate);
    const auto bytes = FingerprintInBlocks(rate, signal, signal.size());
    ASSERT_EQ(bytes.size(), frames * 10);
    int differing = 0;
    for (size_t f = 0; f < frames; ++f) {
      const auto row = test::ReferenceRow(signal.data() + f * length, rate);
      for (int b = 0; b < 10; ++b) {
        const int got = bytes[f * 10 + b], want = row[b];
        EXPECT_LE(std::abs(got - want), 1) << "frame " << f << " band " << b;
        differing += got != want;
      }
    }
    // One byte of the 200 per rate may differ, and by the check above only by one level.
    EXPECT_LE(differing, 1);
  }
}

TEST(FingerprintExtractorTest, EightKilohertzKeepsTheTopByteZero) {
  const auto bytes = FingerprintInBlocks(8000, test::TestSignal(8000, 240 * 10), 2400);
  ASSERT_EQ(bytes.size(), 100u);
  for (size_t row = 0; row < 10; ++row) {
    // Byte 8 must be above zero in the same rows, which shows that the zero in byte 9 belongs to
    // that band and not to a silent row.
    EXPECT_GT(bytes[row * 10 + 8], 0) << row;
    EXPECT_EQ(bytes[row * 10 + 9], 0) << row;
  }
}

// Changed only on purpose: any change of the bytes breaks matching against
// fingerprints computed earlier.
TEST(FingerprintExtractorTest, GoldenFingerprint) {
  // Starts from 16-bit samples, so a change in the scaling step would show up here as well.
  const auto samples = test::TestSamples(11025, 331 * 4, 7);
  std::vector<float> signal(samples.size());
  ScaleSamples(samples.data(), samples.size(), signal.data());
  const auto bytes = FingerprintInBlocks(11025, signal, signal.size());
  EXPECT_EQ(Hex(bytes),
            "d96fc67a77bb8987b494dd6bc9767bbf898ab793df6bcc737cc28490ba95e16acf7f80c38c89bb94");
  // Unlike the test over many rates, this one allows no difference from the reference.
  for (size_t f = 0; f < 4; ++f) {
    const auto row = test::ReferenceRow(signal.data() + f * 331, 11025);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + f * 10, bytes.begin() + f * 10 + 10), row);
  }
}

TEST(SampleScalingTest, ScalesBy2ToTheMinus15) {
  const int16_t in[] = {-32768, -1, 0, 1, 16384, 32767};
  float out[6];
  ScaleSamples(in, 6, out);
  // Exact comparison works because a 16-bit integer fits a float's significand and dividing by a
  // power of two only changes the exponent. The range is lopsided: -32768 gives -1, but 32767
  // stays just below 1.
  const float expected[] = {-1.0f, -1.0f / 32768, 0.0f, 1.0f / 32768, 0.5f, 32767.0f / 32768};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]);

  // The first channel of 1, 2 and 3 channels, with tails of every length.
  std::vector<int16_t> interleaved;
  // 33 values are just enough for 11 frames of 3 channels, and the largest, 32 * 997 - 16000 =
  // 15904, fits in 16 bits.
  for (int i = 0; i < 3 * 11; ++i) interleaved.push_back(static_cast<int16_t>(i * 997 - 16000));
  for (uint32_t channels = 1; channels <= 3; ++channels) {
    for (size_t frames = 0; frames <= 11; ++frames) {
      // One extra element holds -7, a value scaling cannot produce, to reveal a write past the
      // last frame.
      std::vector<float> first(frames + 1, -7.0f);
      ScaleFirstChannel(interleaved.data(), frames, channels, first.data());
      for (size_t f = 0; f < frames; ++f) {
        ASSERT_EQ(first[f], interleaved[f * channels] * 3.0517578125e-05f) << channels << " " << f;
      }
      EXPECT_EQ(first[frames], -7.0f);
    }
  }
}

}  // namespace
}  // namespace klyra
