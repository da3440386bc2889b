#include "fingerprint/fourier_power.h"

#include <algorithm>
#include <cmath>

#include "fingerprint/simd.h"

namespace klyra {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The real sequence x of length N is transformed as z[k] = x[2k] + i x[2k+1]
// of length n = N/2. With Z its transform, for 0 < k < n:
//   X[k] = E + w^k O,  E = (Z[k] + conj Z[n-k]) / 2,  O = (Z[k] - conj Z[n-k]) / 2i,
// w = e^(-2 pi i/N). zr/zi are Z[k], cr/ci are Z[n-k]; V is float or a vector.
template <typename V>
KLYRA_INLINE void SplitBin(V zr, V zi, V cr, V ci, V wr, V wi, V& xr, V& xi) {
  const V half = V{} + 0.5f;
  const V er = half * (zr + cr), ei = half * (zi - ci);
  const V orr = half * (zi + ci), oi = half * (cr - zr);
  xr = er + (wr * orr - wi * oi);
  xi = ei + (wr * oi + wi * orr);
}

KLYRA_INLINE float PowerOf(float re, float im) {
  const float re2 = re * re;
  return static_cast<float>(static_cast<double>(re2) + static_cast<double>(im) * im);
}

KLYRA_INLINE simd::F4 PowerOf(simd::F4 re, simd::F4 im) {
  using namespace simd;
  const D4 wide = Widen(im);
  return Narrow(Widen(re * re) + wide * wide);
}

}  // namespace

int32_t FftLength(int32_t frameLength) {
  int32_t n = 2;
  while (n < frameLength) n *= 2;
  return n;
}

FrameSpectrum::FrameSpectrum(int32_t fftLength, int32_t highestBin)
    : half_(fftLength / 2),
      highestBin_(highestBin),
      fft_(half_),
      re_(static_cast<size_t>(half_)),
      im_(static_cast<size_t>(half_)),
      cos_(static_cast<size_t>(half_)),
      sin_(static_cast<size_t>(half_)),
      power_(static_cast<size_t>(std::max(highestBin, half_)) + 1) {
  for (int32_t k = 0; k < half_; ++k) {
    const double angle = 2.0 * kPi * k / fftLength;
    cos_[static_cast<size_t>(k)] = static_cast<float>(std::cos(angle));
    sin_[static_cast<size_t>(k)] = static_cast<float>(-std::sin(angle));
  }
}

void FrameSpectrum::Compute(const float* samples, int32_t count) {
  using namespace simd;
  float* re = re_.data();
  float* im = im_.data();
  // Even samples to the real parts, odd ones to the imaginary parts.
  const int32_t pairs = count / 2;
  int32_t k = 0;
  for (; k + 4 <= pairs; k += 4) {
    const F4 a = Load(samples + 2 * k), b = Load(samples + 2 * k + 4);
    Store(re + k, __builtin_shufflevector(a, b, 0, 2, 4, 6));
    Store(im + k, __builtin_shufflevector(a, b, 1, 3, 5, 7));
  }
  for (; k < pairs; ++k) {
    re[k] = samples[2 * k];
    im[k] = samples[2 * k + 1];
  }
  if (count % 2 != 0) {
    re[k] = samples[count - 1];
    im[k] = 0.0f;
    ++k;
  }
  std::fill(re + k, re + half_, 0.0f);
  std::fill(im + k, im + half_, 0.0f);
  fft_.Transform(re, im);
  PowerFromHalfTransform();
}

KLYRA_SIMD_CLONES
void FrameSpectrum::PowerFromHalfTransform() {
  using namespace simd;
  const int32_t n = half_;
  const float* zr = re_.data();
  const float* zi = im_.data();
  float* p = power_.data();
  p[0] = PowerOf(zr[0] + zi[0], 0.0f);
  int32_t k = 1;
  // Blocks of four bins k .. k+3 with their partners n-k .. n-k-3.
  for (; k + 4 <= n; k += 4) {
    const int32_t partner = n - k - 3;
    F4 xr, xi;
    SplitBin(Load(zr + k), Load(zi + k), Reverse(Load(zr + partner)), Reverse(Load(zi + partner)),
             Load(cos_.data() + k), Load(sin_.data() + k), xr, xi);
    Store(p + k, PowerOf(xr, xi));
  }
  for (; k < n; ++k) {
    float xr, xi;
    SplitBin(zr[k], zi[k], zr[n - k], zi[n - k], cos_[k], sin_[k], xr, xi);
    p[k] = PowerOf(xr, xi);
  }
  p[n] = PowerOf(zr[0] - zi[0], 0.0f);
  // Bins above N/2 mirror the lower half; bin N is bin 0 again.
  for (int32_t bin = n + 1; bin <= highestBin_; ++bin) p[bin] = p[2 * n - bin];
}

}  // namespace klyra
