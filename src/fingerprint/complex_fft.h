// Forward, unnormalised discrete Fourier transform of n complex points, n a
// power of two (1 or more): X[k] = sum_j x[j] e^(-2 pi i jk/n), single
// precision. In/out: the caller's real and imaginary arrays of n floats each
// (split form), transformed in place. Self-sorting radix-4 passes (Stockham),
// with one radix-2 pass when n is an odd power of two; twiddles are computed
// once in double precision and stored as floats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace klyra {

class ComplexFft {
 public:
  explicit ComplexFft(int32_t size);

  void Transform(float* re, float* im);
  int32_t Size() const { return size_; }

 private:
  struct Pass {
    int32_t length;   // length of the sub-transforms this pass splits
    int32_t stride;   // distance between their elements
    size_t twiddles;  // offset of the pass's six twiddle rows (radix-4 only)
  };

  int32_t size_;
  std::vector<Pass> passes_;
  std::vector<float> twiddles_;
  std::vector<float> workRe_, workIm_;
};

}  // namespace klyra
