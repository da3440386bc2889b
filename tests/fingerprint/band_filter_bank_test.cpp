#include "fingerprint/band_filter_bank.h"

#include <gtest/gtest.h>

#include <vector>

#include "fingerprint/fingerprint_extractor.h"
#include "fingerprint/fourier_power.h"
#include "fingerprint/hamming_window.h"

namespace klyra {
namespace {

BandFilterBank BankFor(uint32_t rate) {
  const int32_t length = FingerprintExtractor::FrameLength(rate);
  return BandFilterBank(rate, FftLength(length), HammingWindow(length).Energy());
}

TEST(BandFilterBankTest, EdgeTables) {
  const struct {
    std::vector<uint32_t> rates;
    std::vector<int32_t> bins;
    std::vector<float> weights;
  } cases[] = {
      {{44100, 22050, 11025},
       {0, 12, 16, 23, 33, 46, 66, 93, 131, 186},
       {1.0f, 0.8900f, 0.0810f, 0.2800f, 0.6620f, 0.0601f, 0.8241f, 0.6202f, 0.1481f, 0.7404f}},
      {{48000},
       {0, 11, 15, 21, 30, 43, 60, 85, 121, 171},
       {1.0f, 0.8333f, 0.4151f, 0.1667f, 0.3301f, 0.8333f, 0.1602f, 0.1667f, 0.8204f, 0.8333f}},
      {{16000, 32000},
       {0, 8, 11, 16, 23, 32, 45, 64, 91, 128},
       {1.0f, 0.5f, 0.1863f, 0.5f, 0.8726f, 0.5f, 0.2452f, 0.5f, 0.9903f, 0.5f}},
  };
  for (const auto& c : cases) {
    for (uint32_t rate : c.rates) {
      SCOPED_TRACE(rate);
      const BandFilterBank bank = BankFor(rate);
      ASSERT_EQ(bank.Count(), 10);
      ASSERT_EQ(bank.EdgeCount(), 10);
      for (int32_t e = 0; e < 10; ++e) {
        EXPECT_EQ(bank.EdgeAt(e).bin, c.bins[e]) << e;
        EXPECT_NEAR(bank.EdgeAt(e).weight, c.weights[e], 6e-5) << e;
      }
    }
  }
  EXPECT_NEAR(BankFor(44100).Norm(), 1.8588e-6, 1e-10);
}

// Low rates: the upper edges lie beyond N/2, up to bin N just above 4000 Hz;
// at 8000 Hz the 4000 Hz edge is dropped.
TEST(BandFilterBankTest, LowRatesReadOnlyInsideTheKeptBins) {
  const struct {
    uint32_t rate;
    int32_t edges;
    int32_t highest;  // highest bin read
  } cases[] = {{4001, 10, 128}, {4015, 10, 128}, {4016, 10, 127}, {6000, 10, 171},
               {7999, 10, 128}, {8000, 9, 91},   {8001, 10, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    const BandFilterBank bank = BankFor(c.rate);
    EXPECT_EQ(bank.Count(), 10);
    EXPECT_EQ(bank.EdgeCount(), c.edges);
    EXPECT_EQ(bank.HighestBin(), c.highest);
    EXPECT_LE(bank.HighestBin(), FftLength(FingerprintExtractor::FrameLength(c.rate)));
  }
}

TEST(BandFilterBankTest, ImpulsesSplitAtEdges) {
  BandFilterBank bank = BankFor(44100);
  const float norm = bank.Norm();
  std::vector<float> power(2049, 0.0f);
  bank.Compute(power.data(), 1024);
  for (int32_t j = 0; j < 10; ++j) EXPECT_EQ(bank.Values()[j], 0.0f);

  power[50] = 1.0f;  // inside band 5 (bins 46 .. 66)
  bank.Compute(power.data(), 1024);
  for (int32_t j = 0; j < 10; ++j) EXPECT_EQ(bank.Values()[j], j == 5 ? norm : 0.0f) << j;

  power[50] = 0.0f;
  power[23] = 1.0f;  // edge 3, weight 0.28
  bank.Compute(power.data(), 1024);
  const double w = bank.EdgeAt(3).weight;
  EXPECT_FLOAT_EQ(bank.Values()[3], float(w * norm));
  EXPECT_FLOAT_EQ(bank.Values()[2], float((1 - w) * norm));

  power[23] = 0.0f;
  power[1024] = 1.0f;  // the Nyquist bin belongs to no band
  power[1023] = 2.0f;
  bank.Compute(power.data(), 1024);
  EXPECT_FLOAT_EQ(bank.Values()[9], 2 * norm);
}

TEST(BandFilterBankTest, EightKilohertzLeavesTheTopBandEmpty) {
  BandFilterBank bank = BankFor(8000);
  std::vector<float> power(257, 1.0f);
  bank.Compute(power.data(), 128);
  EXPECT_GT(bank.Values()[8], 0.0f);
  EXPECT_EQ(bank.Values()[9], 0.0f);
}

}  // namespace
}  // namespace klyra
