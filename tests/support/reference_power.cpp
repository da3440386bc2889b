/*
 * Turns one frame of samples into the ten band bytes a test can compare with. ReferenceRow picks
 * the frame and transform lengths, has ReferencePower filter, window and transform the frame
 * through DirectDft, then sums the power into bands and maps each sum to a logarithmic byte. No
 * state lasts between calls, so the filter starts from zero on each frame.
 */
#include "reference_power.h"

#include <cmath>

#include "fingerprint/fingerprint_format.h"

namespace klyra::test {

namespace {
const double kPi = std::acos(-1.0);
}

// Costs bins times x.size() steps. Stopping at x.size() is what pads with zeros, so x must not be
// longer than n.
std::vector<std::complex<double>> DirectDft(const std::vector<double>& x, int32_t n, int32_t bins) {
  std::vector<std::complex<double>> roots(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) roots[j] = std::polar(1.0, -2.0 * kPi * j / n);
  std::vector<std::complex<double>> out(static_cast<size_t>(bins));
  for (int32_t k = 0; k < bins; ++k) {
    std::complex<double> sum = 0.0;
    // The roots repeat every n steps, so j * k is reduced modulo n and one table serves each
    // product.
    for (size_t j = 0; j < x.size(); ++j) sum += x[j] * roots[(j * k) % n];
    out[k] = sum;
  }
  return out;
}

// frameLength must be at least 2, since the window divides by frameLength - 1.
std::vector<float> ReferencePower(const float* frame, int32_t frameLength, int32_t fftLength) {
  const float a = 1.0f - 1.0f / 64.0f;
  const float g = (1.0f + a) / 2.0f;
  std::vector<double> x(static_cast<size_t>(frameLength));
  float state = 0.0f;
  for (int32_t i = 0; i < frameLength; ++i) {
    const double in = frame[i];
    const double y = double(g) * in + state;
    // The state carries the filter's memory in float. A constant input of 1 gives 0.9922, then
    // 0.9767, and decays towards zero.
    state = static_cast<float>(double(a) * y - double(g) * in);
    const float w = static_cast<float>(double(0.54f) -
                                       double(0.46f) * std::cos(2 * kPi * i / (frameLength - 1)));
    x[i] = static_cast<float>(y) * w;
  }
  const auto spectrum = DirectDft(x, fftLength, fftLength);
  std::vector<float> power(static_cast<size_t>(fftLength));
  for (int32_t k = 0; k < fftLength; ++k) {
    const float re = static_cast<float>(spectrum[k].real());
    const float im = static_cast<float>(spectrum[k].imag());
    // The real part is squared in float and the imaginary part in double; making them alike can
    // change the last bits.
    power[k] = static_cast<float>(double(re * re) + double(im) * im);
  }
  return power;
}

std::vector<uint8_t> ReferenceRow(const float* frame, uint32_t sampleRate) {
  const int32_t length = static_cast<int32_t>(
      sampleRate * double(static_cast<float>(kFrameMilliseconds) / 1000.0f) + 0.5);
  // The smallest power of two that holds the frame: 331 samples give 512.
  int32_t n = 2;
  while (n < length) n *= 2;
  const auto power = ReferencePower(frame, length, n);
  double energy = 0.0;
  for (int32_t i = 0; i < length; ++i) {
    const float w =
        static_cast<float>(double(0.54f) - double(0.46f) * std::cos(2 * kPi * i / (length - 1)));
    energy += double(w) * w;
  }
  const float norm = static_cast<float>(1.0 / (energy * n * 0.5));
  const float inverseWidth = 1.0f / (float(sampleRate) / float(n));
  // Edges: bin 0 weight 1, then 1000 * 2^(k/2) for k = -4 .. 4.
  std::vector<int32_t> bins = {0};
  std::vector<double> weights = {1.0};
  for (int k = -4; k <= 4; ++k) {
    const float b = static_cast<float>(1000.0 * std::pow(2.0, k * 0.5) * inverseWidth);
    const int32_t bin = static_cast<int32_t>(std::floor(b + 0.5f));
    bins.push_back(bin);
    // The share of the edge bin that belongs to the band above. At 11025 Hz and n = 512, 250 Hz
    // falls at 11.61, so bin 12 gives 0.89 upwards and 0.11 to the band below.
    weights.push_back(static_cast<float>(bin + 0.5 - b));
  }
  // At 8000 Hz the 4000 Hz edge is half the rate, so nothing lies above it: nine bands remain and
  // the tenth byte stays 0.
  if (sampleRate == 8000) {
    bins.pop_back();
    weights.pop_back();
  }
  // Bins at N or beyond repeat periodically; the DFT of a real frame is
  // N-periodic.
  auto at = [&](int32_t k) { return double(power[static_cast<size_t>(k % n)]); };
  std::vector<uint8_t> row(10, 0);
  for (size_t j = 0; j < bins.size(); ++j) {
    double sum = weights[j] * at(bins[j]);
    const bool top = j + 1 == bins.size();
    const int32_t end = top ? n / 2 : bins[j + 1];
    for (int32_t k = bins[j] + 1; k < end; ++k) sum += at(k);
    if (!top) sum += (1.0 - weights[j + 1]) * at(bins[j + 1]);
    const float value = static_cast<float>(double(norm) * sum);
    const double level = std::log10(double(value));
    // Levels from -9 to -1 spread over the byte, 32 steps per decade: -5 gives 128. At -1 the
    // formula would give 256, hence the cap, and a zero sum has level minus infinity and gives 0.
    row[j] = level <= -9 || std::isnan(level) ? 0
             : level >= -1                    ? 255
                                              : static_cast<uint8_t>(std::floor((level + 9) * 32));
  }
  return row;
}

}  // namespace klyra::test
