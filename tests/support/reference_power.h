// Slow, independent double-precision versions of the fingerprint's frame
// stages for tests: a direct DFT, the frame's power spectrum, band values
// and the row of one frame. In: samples as floats; out: values computed term
// by term from the definitions, no FFT and no shared code with src/.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace klyra::test {

// X[k] = sum_n x[n] e^(-2 pi i kn/N) for k < bins, x zero-padded to N.
std::vector<std::complex<double>> DirectDft(const std::vector<double>& x, int32_t n, int32_t bins);

// P[0 .. N-1] of one frame of frameLength samples (DC blocker, Hamming
// window, DFT, float power), each value rounded as the product path stores it.
std::vector<float> ReferencePower(const float* frame, int32_t frameLength, int32_t fftLength);

// The ten bytes of one frame at a rate above 4000 Hz.
std::vector<uint8_t> ReferenceRow(const float* frame, uint32_t sampleRate);

}  // namespace klyra::test
