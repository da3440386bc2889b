// Ten band values of one power spectrum: 0-250 Hz, eight half-octave bands
// from 250 Hz to 4000 Hz, and 4000 Hz to half the rate, each the weighted sum
// of its bins (double precision) times 1 / (window energy * N / 2), stored
// as a float. In: rate R (above 4000 Hz), frame length L, FFT length N and
// the window energy; per frame the power values of FrameSpectrum. Out: the
// Count() values, owned by the bank and rewritten by every Compute.
#pragma once

#include <cstdint>

#include "fingerprint/fingerprint_format.h"

namespace klyra {

class BandFilterBank {
 public:
  static constexpr int32_t kMaxBands = kBandCount;

  // A band edge: the bin it falls in, and the share of that bin (0 < w <= 1)
  // that lies above the edge and goes to the band above.
  struct Edge {
    int32_t bin;
    float weight;
  };

  BandFilterBank(uint32_t sampleRate, int32_t fftLength, double windowEnergy);

  // power: bins 0 .. HighestBin(); length: the logical spectrum length N/2.
  void Compute(const float* power, int32_t length);
  const float* Values() const { return values_; }
  // Values per frame: 10 for every rate above 4000 Hz.
  int32_t Count() const { return count_; }
  // Edges in use: 10, or 9 at 8000 Hz, where the 4000 Hz edge is the Nyquist
  // frequency and the band above it is empty (its value stays 0).
  int32_t EdgeCount() const { return edgeCount_; }
  const Edge& EdgeAt(int32_t index) const { return edges_[index]; }
  float Norm() const { return norm_; }
  // The largest bin index Compute reads: at rates below 8000 Hz the upper
  // edges lie beyond N/2 (at most at N).
  int32_t HighestBin() const;

 private:
  float norm_;
  int32_t count_;
  int32_t edgeCount_ = 0;
  Edge edges_[kMaxBands];
  float values_[kMaxBands] = {};
};

}  // namespace klyra
