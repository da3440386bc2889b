/*
 * Tests the steps a frame passes through on its way to a power spectrum: removal of the constant
 * part, windowing, and the Fourier transform. Each step is first checked alone against a closed
 * formula or a direct sum, then the steps are chained in that order and compared with a
 * double-precision reference. The filter, the window and the complex transform can all overwrite
 * their input, so the tests keep or compute whatever they need from the original first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "fingerprint/complex_fft.h"
#include "fingerprint/dc_blocker.h"
#include "fingerprint/fourier_power.h"
#include "fingerprint/hamming_window.h"
#include "support/reference_power.h"
#include "support/test_signal.h"

namespace klyra {
namespace {

// Compares bytes rather than values, so 0.0 and -0.0 count as different, which == on floats would
// miss.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(DcBlockerTest, FirstSampleAndConstantDecay) {
  std::vector<float> frame(100, 0.5f);
  // Input and output are the same array here, so the filter must not need an input sample after
  // writing over it.
  DcBlocker::Filter(frame.data(), frame.data(), 100);
  EXPECT_EQ(frame[0], 0.9921875f * 0.5f);
  for (int n = 0; n < 100; ++n) {
    // A constant input only acts through its first sample. After that the output shrinks by
    // 0.984375 per step, from 0.49609375 to about 0.48834 and so on.
    EXPECT_NEAR(frame[n], 0.9921875 * 0.5 * std::pow(0.984375, n), 1e-6) << n;
  }
}

TEST(DcBlockerTest, InterleavedFramesMatchOneByOneBitForBit) {
  const int32_t length = 1323;  // not a multiple of 4: the tail path runs too
  const auto signal = test::TestSignal(44100, length * DcBlocker::kLanes, 3);
  // Counts below kLanes leave the remaining entries of in and outs unset, so FilterFrames may only
  // touch the first frames pointers.
  for (int frames : {1, 3, 4, 7, DcBlocker::kLanes}) {
    SCOPED_TRACE(frames);
    std::vector<std::vector<float>> out(frames, std::vector<float>(length));
    const float* in[DcBlocker::kLanes];
    float* outs[DcBlocker::kLanes];
    for (int f = 0; f < frames; ++f) {
      in[f] = signal.data() + f * length;
      outs[f] = out[f].data();
    }
    DcBlocker::FilterFrames(in, outs, frames, length);
    for (int f = 0; f < frames; ++f) {
      std::vector<float> single(length);
      DcBlocker::Filter(in[f], single.data(), length);
      EXPECT_TRUE(SameBits(single, out[f])) << "frame " << f;
    }
  }
}

TEST(HammingWindowTest, ShapeAndEnergy) {
  const HammingWindow window(1323);
  const float* w = window.Values();
  // The ends are 0.54 - 0.46 = 0.08, and the odd length puts a single peak of exactly 1 at index
  // 661.
  EXPECT_NEAR(w[0], 0.08, 1e-6);
  EXPECT_EQ(w[0], w[1322]);
  EXPECT_EQ(w[661], 1.0f);
  // Energy is the sum of the squared values: 1322 * (0.54² + 0.46² / 2) is 525.363, and the last
  // point adds 0.08² = 0.0064.
  EXPECT_NEAR(window.Energy(), 525.37, 0.01);
  std::vector<float> ones(1323, 2.0f);
  window.Apply(ones.data());
  EXPECT_EQ(ones[100], 2.0f * w[100]);
}

TEST(FrameSpectrumTest, FftLengths) {
  // The smallest power of two that holds the frame, but never below 2, even for lengths 0 and 1.
  const struct {
    int32_t frame, fft;
  } cases[] = {{0, 2},      {1, 2},       {2, 2},       {3, 4},      {240, 256},
               {661, 1024}, {1024, 1024}, {1025, 2048}, {1323, 2048}};
  for (const auto& c : cases) EXPECT_EQ(FftLength(c.frame), c.fft) << c.frame;
}

TEST(ComplexFftTest, MatchesDirectTransform) {
  for (int32_t n : {1, 2, 4, 8, 16, 32, 64, 128, 512, 1024}) {
    SCOPED_TRACE(n);
    const auto re0 = test::TestSignal(8000, n, 5), im0 = test::TestSignal(8000, n, 6);
    // Transform works in place, so the untouched originals stay in re0 and im0 for the direct sum.
    std::vector<float> re = re0, im = im0;
    ComplexFft(n).Transform(re.data(), im.data());
    double scale = 0.0;
    for (int32_t j = 0; j < n; ++j) scale += double(re0[j]) * re0[j] + double(im0[j]) * im0[j];
    // No bin can exceed the square root of n times the input's energy, so the tolerance follows
    // the signal's size. The tiny constant keeps it above zero.
    scale = std::sqrt(scale * n) + 1e-30;
    for (int32_t k = 0; k < n; ++k) {
      std::complex<double> sum = 0.0;
      for (int32_t j = 0; j < n; ++j) {
        // Taking j * k modulo n keeps the angle within one turn, where the reference loses less
        // precision.
        sum += std::complex<double>(re0[j], im0[j]) *
               std::polar(1.0, -2.0 * std::acos(-1.0) * double((int64_t(j) * k) % n) / n);
      }
      ASSERT_NEAR(re[k], sum.real(), 2e-6 * scale) << k;
      ASSERT_NEAR(im[k], sum.imag(), 2e-6 * scale) << k;
    }
  }
}

// The whole frame path (DC blocker, window, FFT, power) against the direct
// double-precision transform, for frames of the common rates.
TEST(FrameSpectrumTest, PowerMatchesDirectTransform) {
  const struct {
    uint32_t rate;
    int32_t frame;
  } cases[] = {{44100, 1323}, {22050, 661}, {11025, 331}, {8000, 240}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    const int32_t n = FftLength(c.frame);
    auto frame = test::TestSignal(c.rate, c.frame, c.rate);
    // Must run before the filter and window below, which overwrite frame; the reference starts
    // from the raw samples.
    const auto expected = test::ReferencePower(frame.data(), c.frame, n);
    FrameSpectrum spectrum(n, n);
    const HammingWindow window(c.frame);
    DcBlocker::Filter(frame.data(), frame.data(), c.frame);
    window.Apply(frame.data());
    spectrum.Compute(frame.data(), c.frame);
    ASSERT_EQ(spectrum.Length(), n / 2);
    double peak = 0.0;
    for (float p : expected) peak = std::max(peak, double(p));
    // Power can be read at n + 1 places although Length is n / 2: the upper half mirrors the
    // lower, and index n repeats bin 0.
    for (int32_t k = 0; k <= n; ++k) {
      const float want = expected[k % n];
      // Relative to the bin and, for weak bins, to the strongest one.
      ASSERT_NEAR(spectrum.Power()[k], want, 1e-5 * want + 1e-9 * peak) << "bin " << k;
    }
  }
}

TEST(FrameSpectrumTest, ZerosAndASineAtABinCentre) {
  const int32_t n = 512;
  FrameSpectrum spectrum(n, n);
  std::vector<float> frame(n, 0.0f);
  spectrum.Compute(frame.data(), n);
  for (int32_t k = 0; k <= n; ++k) ASSERT_EQ(spectrum.Power()[k], 0.0f);
  const int32_t k0 = 37;
  for (int32_t i = 0; i < n; ++i) frame[i] = std::sin(2 * std::acos(-1.0) * k0 * i / n);
  spectrum.Compute(frame.data(), n);
  const float* p = spectrum.Power();
  // With 37 whole cycles in the frame, a unit sine puts magnitude n / 2 in its bin, so the power
  // is 256² = 65536 and the other bins stay near zero.
  EXPECT_NEAR(p[k0], (n / 2.0) * (n / 2.0), 1.0);
  EXPECT_EQ(p[n - k0], p[k0]);
  for (int32_t k = 0; k < n / 2; ++k) {
    if (k != k0) {
      ASSERT_LT(p[k], 1e-3) << k;
    }
  }
}

}  // namespace
}  // namespace klyra
