#include "fingerprint/band_filter_bank.h"

#include <algorithm>
#include <cmath>

#include "fingerprint/simd.h"

namespace klyra {

namespace {

constexpr double kLowestEdgeHz = 250.0;
constexpr double kHighestEdgeHz = 4000.0;
constexpr double kCentreHz = 1000.0;
// Half-octave steps from 1000 Hz down to 250 Hz: ln 0.25 / (0.5 ln 2).
constexpr int kFirstStep = -4;

// Sum of power[begin .. end) in double. The order of the additions is free:
// with at most a few thousand float terms its rounding stays many orders of
// magnitude below the float the band value is stored as.
double SumBins(const float* power, int32_t begin, int32_t end) {
  using namespace simd;
  D4 lanes = {};
  int32_t k = begin;
  for (; k + 4 <= end; k += 4) lanes += Widen(Load(power + k));
  double sum = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
  for (; k < end; ++k) sum += power[k];
  return sum;
}

}  // namespace

BandFilterBank::BandFilterBank(uint32_t sampleRate, int32_t fftLength, double windowEnergy)
    : count_(sampleRate > 4000 ? kBandCount : kBandCount - 1) {
  const float binWidth = static_cast<float>(sampleRate) / static_cast<float>(fftLength);
  const float binsPerHz = 1.0f / binWidth;
  norm_ = static_cast<float>(1.0 / (windowEnergy * fftLength * 0.5));

  edges_[edgeCount_++] = {0, 1.0f};
  int step = kFirstStep;
  for (double f = kLowestEdgeHz; f <= kHighestEdgeHz && edgeCount_ < kMaxBands;) {
    const float b = static_cast<float>(f * binsPerHz);
    // The bin whose interval [index - 0.5, index + 0.5) holds b (halves go
    // up), and the share of that interval above the edge.
    const float index = std::ceil(b) - b > 0.5f ? std::floor(b) : std::ceil(b);
    edges_[edgeCount_++] = {static_cast<int32_t>(index),
                            static_cast<float>(static_cast<double>(index) + 0.5 - b)};
    ++step;
    f = kCentreHz * std::pow(2.0, step * 0.5);
  }
  // At 8000 Hz the 4000 Hz edge is the Nyquist frequency: the last band in
  // use runs from 2828 Hz to the end of the spectrum.
  if (sampleRate * 0.5 == kHighestEdgeHz) --edgeCount_;
  edgeCount_ = std::min(edgeCount_, count_);
}

int32_t BandFilterBank::HighestBin() const {
  int32_t highest = 0;
  for (int32_t e = 0; e < edgeCount_; ++e) highest = std::max(highest, edges_[e].bin);
  return highest;
}

KLYRA_SIMD_CLONES
void BandFilterBank::Compute(const float* power, int32_t length) {
  const double norm = norm_;
  for (int32_t j = 0; j < edgeCount_; ++j) {
    const Edge& low = edges_[j];
    double sum = static_cast<double>(low.weight) * power[low.bin];
    if (j + 1 < edgeCount_) {
      const Edge& high = edges_[j + 1];
      sum += SumBins(power, low.bin + 1, high.bin);
      sum += (1.0 - static_cast<double>(high.weight)) * power[high.bin];
    } else {
      // The top band ends before the Nyquist bin; when its first bin lies at
      // or beyond it, the band is that bin's weighted share alone.
      sum += SumBins(power, low.bin + 1, length);
    }
    values_[j] = static_cast<float>(norm * sum);
  }
}

}  // namespace klyra
