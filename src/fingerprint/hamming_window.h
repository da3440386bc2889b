// The Hamming window of one frame: w[i] = 0.54 - 0.46 cos(2 pi i / (L - 1)),
// with the single-precision values of 0.54 and 0.46, evaluated in double and
// stored as floats. In: the frame length L (2 or more); out: the window, its
// in-place application to L samples, and its energy sum(w[i]^2) in double.
#pragma once

#include <cstdint>
#include <vector>

namespace klyra {

class HammingWindow {
 public:
  explicit HammingWindow(int32_t length);

  // Multiplies the first Length() samples in place.
  void Apply(float* samples) const;
  double Energy() const { return energy_; }
  int32_t Length() const { return static_cast<int32_t>(values_.size()); }
  const float* Values() const { return values_.data(); }

 private:
  std::vector<float> values_;
  double energy_ = 0.0;
};

}  // namespace klyra
