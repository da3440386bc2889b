/*
 * Computes a forward complex FFT of one fixed power-of-two size in Stockham form: each pass reads
 * one pair of real and imaginary arrays and writes the other, which gives natural output order
 * without bit reversal. No scaling is applied. The constructor lays out the passes and their
 * twiddle rows; Transform walks them and picks a kernel by length and stride. Transform overwrites
 * work arrays owned by the object, so two threads must not run it on one object at once.
 */
#include "fingerprint/complex_fft.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "fingerprint/simd.h"

namespace klyra {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Twiddle rows of a radix-4 pass of length n with m = n/4: w^p, w^2p, w^3p
// for p < m, w = e^(-2 pi i/n), as real row then imaginary row.
struct Twiddles {
  const float* r1;
  const float* i1;
  const float* r2;
  const float* i2;
  const float* r3;
  const float* i3;
};

// The row order must match the constructor's fill. With m = 4, r1 starts at 0, i1 at 4, r2 at 8
// and i3 at 20, 24 floats in all.
Twiddles TwiddlesAt(const float* rows, int32_t m) {
  return {rows, rows + m, rows + 2 * m, rows + 3 * m, rows + 4 * m, rows + 5 * m};
}

template <typename V>
struct Complex {
  V r, i;
};

template <typename V, typename W>
KLYRA_INLINE Complex<V> Multiply(W wr, W wi, V r, V i) {
  return {wr * r - wi * i, wr * i + wi * r};
}

// One radix-4 decimation-in-frequency butterfly; V is float or a vector of
// four independent butterflies, W the type of the twiddles.
template <typename V, typename W>
KLYRA_INLINE void Butterfly4(const Complex<V> in[4], W w1r, W w1i, W w2r, W w2i, W w3r, W w3i,
                             Complex<V> out[4]) {
  // Calling the inputs a, b, c, d, these are a + c, a - c, b + d and b - d. Outputs 1 and 3 need
  // (a - c) minus or plus i(b - d); multiplying by i just swaps the parts and flips a sign. With b
  // = 1, the rest 0 and unit twiddles, the outputs are 1, -i, -1, i.
  const V apcR = in[0].r + in[2].r, apcI = in[0].i + in[2].i;
  const V amcR = in[0].r - in[2].r, amcI = in[0].i - in[2].i;
  const V bpdR = in[1].r + in[3].r, bpdI = in[1].i + in[3].i;
  const V bmdR = in[1].r - in[3].r, bmdI = in[1].i - in[3].i;
  out[0] = {apcR + bpdR, apcI + bpdI};
  out[1] = Multiply(w1r, w1i, amcR + bmdI, amcI - bmdR);
  out[2] = Multiply(w2r, w2i, apcR - bpdR, apcI - bpdI);
  out[3] = Multiply(w3r, w3i, amcR - bmdI, amcI + bmdR);
}

// Radix-4 pass, element by element: any stride and length.
KLYRA_SIMD_CLONES
void Radix4Scalar(const float* xr, const float* xi, float* yr, float* yi, int32_t n, int32_t s,
                  const Twiddles& w) {
  // Transform comes here only for lengths 4 and 8 at stride 1, where m is 1 or 2 and four
  // neighbouring p do not exist.
  const int32_t m = n / 4;
  for (int32_t p = 0; p < m; ++p) {
    for (int32_t q = 0; q < s; ++q) {
      Complex<float> in[4], out[4];
#pragma GCC unroll 4
      for (int l = 0; l < 4; ++l) in[l] = {xr[q + s * (p + l * m)], xi[q + s * (p + l * m)]};
      Butterfly4(in, w.r1[p], w.i1[p], w.r2[p], w.i2[p], w.r3[p], w.i3[p], out);
#pragma GCC unroll 4
      for (int r = 0; r < 4; ++r) {
        yr[q + s * (4 * p + r)] = out[r].r;
        yi[q + s * (4 * p + r)] = out[r].i;
      }
    }
  }
}

// Radix-4 pass with stride 4 or more: neighbouring q at once, four or
// eight (stride 8 or more) per step.
template <typename V, int kWidth>
KLYRA_INLINE void Radix4Strided(const float* xr, const float* xi, float* yr, float* yi, int32_t n,
                                int32_t s, const Twiddles& w) {
  const int32_t m = n / 4;
  for (int32_t p = 0; p < m; ++p) {
    // Adding a scalar to a zero vector copies it to every lane; all lanes of a step share one p
    // and so one set of twiddles.
    const V w1r = V{} + w.r1[p], w1i = V{} + w.i1[p], w2r = V{} + w.r2[p], w2i = V{} + w.i2[p],
            w3r = V{} + w.r3[p], w3i = V{} + w.i3[p];
    // No tail loop is needed because s is a multiple of kWidth.
    for (int32_t q = 0; q < s; q += kWidth) {
      Complex<V> in[4], out[4];
#pragma GCC unroll 4
      // For n = 16, s = 4, p = 1, q = 2 the inputs lie at 6, 22, 38, 54 and the outputs go to 18,
      // 22, 26, 30. The ranges overlap, so x and y must be different arrays.
      for (int l = 0; l < 4; ++l) {
        in[l] = {simd::LoadAs<V>(xr + q + s * (p + l * m)),
                 simd::LoadAs<V>(xi + q + s * (p + l * m))};
      }
      Butterfly4(in, w1r, w1i, w2r, w2i, w3r, w3i, out);
#pragma GCC unroll 4
      for (int r = 0; r < 4; ++r) {
        simd::Store(yr + q + s * (4 * p + r), out[r].r);
        simd::Store(yi + q + s * (4 * p + r), out[r].i);
      }
    }
  }
}

KLYRA_SIMD_CLONES
void Radix4Strided(const float* xr, const float* xi, float* yr, float* yi, int32_t n, int32_t s,
                   const Twiddles& w) {
  // Strides are powers of 4: stride 4 takes four lanes, 16 and above take eight.
  if (s >= 8) {
    Radix4Strided<simd::F8, 8>(xr, xi, yr, yi, n, s, w);
  } else {
    Radix4Strided<simd::F4, 4>(xr, xi, yr, yi, n, s, w);
  }
}

// First radix-4 pass (stride 1) with m a multiple of 4: four neighbouring p
// at once; the four outputs of each p are neighbours, so they are stored
// through a 4x4 transpose.
KLYRA_SIMD_CLONES
void Radix4First(const float* xr, const float* xi, float* yr, float* yi, int32_t n,
                 const Twiddles& w) {
  using namespace simd;
  const int32_t m = n / 4;
  for (int32_t p = 0; p < m; p += 4) {
    Complex<F4> in[4], out[4];
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l) in[l] = {Load(xr + p + l * m), Load(xi + p + l * m)};
    Butterfly4(in, Load(w.r1 + p), Load(w.i1 + p), Load(w.r2 + p), Load(w.i2 + p), Load(w.r3 + p),
               Load(w.i3 + p), out);
    // Before this, out[r] holds output r of four butterflies; afterwards out[k] holds the four
    // outputs of butterfly p + k, which belong at 4 * (p + k).
    Transpose(out[0].r, out[1].r, out[2].r, out[3].r);
    Transpose(out[0].i, out[1].i, out[2].i, out[3].i);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      Store(yr + 4 * (p + k), out[k].r);
      Store(yi + 4 * (p + k), out[k].i);
    }
  }
}

// Final radix-2 pass (length 2, no twiddles).
KLYRA_SIMD_CLONES
void Radix2Last(const float* xr, const float* xi, float* yr, float* yi, int32_t s) {
  using namespace simd;
  int32_t q = 0;
  for (; q + 4 <= s; q += 4) {
    const F4 ar = Load(xr + q), ai = Load(xi + q), br = Load(xr + q + s), bi = Load(xi + q + s);
    Store(yr + q, ar + br);
    Store(yi + q, ai + bi);
    Store(yr + q + s, ar - br);
    Store(yi + q + s, ai - bi);
  }
  // Runs only for size 2, where the stride is 1; larger sizes reach this pass with a stride
  // divisible by 4.
  for (; q < s; ++q) {
    const float ar = xr[q], ai = xi[q], br = xr[q + s], bi = xi[q + s];
    yr[q] = ar + br;
    yi[q] = ai + bi;
    yr[q + s] = ar - br;
    yi[q + s] = ai - bi;
  }
}

}  // namespace

ComplexFft::ComplexFft(int32_t size)
    : size_(size), workRe_(static_cast<size_t>(size)), workIm_(static_cast<size_t>(size)) {
  int32_t stride = 1;
  // Size must be a power of two, so that dividing by 4 ends at 1 or 2. Size 16 gives lengths 16
  // and 4; size 8 gives 8 and a final 2.
  for (int32_t length = size; length >= 2; length /= 4) {
    // An offset is stored, not a pointer, because later resizes may move the table.
    passes_.push_back({length, stride, twiddles_.size()});
    if (length == 2) break;
    const int32_t m = length / 4;
    const size_t rows = twiddles_.size();
    twiddles_.resize(rows + 6 * static_cast<size_t>(m));
    for (int r = 1; r <= 3; ++r) {
      for (int32_t p = 0; p < m; ++p) {
        // Each angle is computed afresh in double, so rounding errors do not build up along a row.
        const double angle = 2.0 * kPi * r * p / length;
        twiddles_[rows + (2 * (r - 1)) * m + p] = static_cast<float>(std::cos(angle));
        twiddles_[rows + (2 * (r - 1) + 1) * m + p] = static_cast<float>(-std::sin(angle));
      }
    }
    stride *= 4;
  }
}

void ComplexFft::Transform(float* re, float* im) {
  float* xr = re;
  float* xi = im;
  float* yr = workRe_.data();
  float* yi = workIm_.data();
  for (const Pass& pass : passes_) {
    const int32_t n = pass.length, s = pass.stride;
    if (n == 2) {
      Radix2Last(xr, xi, yr, yi, s);
    } else {
      const Twiddles w = TwiddlesAt(twiddles_.data() + pass.twiddles, n / 4);
      if (s >= 4) {
        Radix4Strided(xr, xi, yr, yi, n, s, w);
      } else if ((n / 4) % 4 == 0) {
        Radix4First(xr, xi, yr, yi, n, w);
      } else {
        Radix4Scalar(xr, xi, yr, yi, n, s, w);
      }
    }
    // What was just written becomes the next pass's input.
    std::swap(xr, yr);
    std::swap(xi, yi);
  }
  // An odd number of passes ends in the work arrays: size 1024 takes five and needs the copy, size
  // 2048 takes six and does not.
  if (xr != re) {
    std::memcpy(re, xr, static_cast<size_t>(size_) * sizeof(float));
    std::memcpy(im, xi, static_cast<size_t>(size_) * sizeof(float));
  }
}

}  // namespace klyra
