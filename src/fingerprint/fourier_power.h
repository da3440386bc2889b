// Power spectrum of one windowed frame. In: up to N float samples, zero-padded
// to the FFT length N (a power of two, 2 or more); out: P[k] = Re(X[k])^2 +
// Im(X[k])^2 of the forward DFT, the square of the real part rounded to float
// and the sum taken in double, stored as floats. The logical spectrum is bins
// 0 .. N/2 - 1; P is kept up to a highest bin given at construction (at most
// N), bins above N/2 being the mirror image P[N - k] and bin N equal to bin 0.
#pragma once

#include <cstdint>
#include <vector>

#include "fingerprint/complex_fft.h"

namespace klyra {

// Smallest power of two that is at least frameLength, and never below 2.
int32_t FftLength(int32_t frameLength);

class FrameSpectrum {
 public:
  FrameSpectrum(int32_t fftLength, int32_t highestBin);

  // Transforms count samples (count <= N); the samples are only read.
  void Compute(const float* samples, int32_t count);
  // P[0 .. highestBin]; valid until the next Compute.
  const float* Power() const { return power_.data(); }
  // The logical length N/2.
  int32_t Length() const { return half_; }

 private:
  void PowerFromHalfTransform();

  int32_t half_;  // N/2: the real input is transformed as N/2 complex points
  int32_t highestBin_;
  ComplexFft fft_;
  std::vector<float> re_, im_;    // even and odd input samples, then the transform
  std::vector<float> cos_, sin_;  // e^(-2 pi i k/N) = cos_[k] + i sin_[k]
  std::vector<float> power_;
};

}  // namespace klyra
