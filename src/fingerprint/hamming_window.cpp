/*
 * Tabulates the window once at construction, with its energy, so that applying it costs one
 * multiplication per sample.
 */
#include "fingerprint/hamming_window.h"

#include <cmath>

#include "fingerprint/simd.h"

namespace klyra {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Used at single precision on purpose: the window's values follow from them.
constexpr double kAlpha = 0.54f;
constexpr double kBeta = 0.46f;
}  // namespace

HammingWindow::HammingWindow(int32_t length) : values_(static_cast<size_t>(length)) {
  for (int32_t i = 0; i < length; ++i) {
    // Dividing by length - 1 makes both ends equal: i = 0 and i = length - 1 each give about 0.08.
    const float w = static_cast<float>(kAlpha - kBeta * std::cos(2.0 * kPi * i / (length - 1)));
    values_[static_cast<size_t>(i)] = w;
    // Summed from the rounded w, so the energy belongs to the stored table.
    energy_ += static_cast<double>(w) * w;
  }
}

void HammingWindow::Apply(float* samples) const {
  const float* w = values_.data();
  const size_t count = values_.size();
  size_t i = 0;
  for (; i + 4 <= count; i += 4)
    simd::Store(samples + i, simd::Load(samples + i) * simd::Load(w + i));
  for (; i < count; ++i) samples[i] *= w[i];
}

}  // namespace klyra
