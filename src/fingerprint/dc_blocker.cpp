#include "fingerprint/dc_blocker.h"

#include <cmath>

#include "fingerprint/simd.h"

namespace klyra {

namespace {

// Single-precision filter constants, widened to double for the arithmetic.
const float kPole = static_cast<float>(1.0 - std::pow(2.0, -6.0));  // 0.984375
const float kGain = (1.0f + kPole) / 2.0f;                          // 0.9921875
const double kB0 = kGain;
const double kB1 = -kGain;
const double kA = kPole;

// Frames per 4x4 transpose; each group's state is one vector of four doubles.
constexpr int kGroup = 4;
constexpr int kGroups = DcBlocker::kLanes / kGroup;

// Filters all lanes together, four samples at a time after a 4x4 transpose
// per group.
KLYRA_SIMD_CLONES
void FilterLanes(const float* const* in, float* const* out, int32_t count) {
  using namespace simd;
  const D4 b0 = D4{} + kB0, b1 = D4{} + kB1, a = D4{} + kA;
  D4 state[kGroups] = {};
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    F4 x[kGroups][4];
#pragma GCC unroll 4
    for (int g = 0; g < kGroups; ++g) {
#pragma GCC unroll 4
      for (int f = 0; f < 4; ++f) x[g][f] = Load(in[g * kGroup + f] + i);
      Transpose(x[g][0], x[g][1], x[g][2], x[g][3]);  // x[g][j]: sample i + j
    }
    F4 y[kGroups][4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
#pragma GCC unroll 4
      for (int g = 0; g < kGroups; ++g) {
        const D4 xd = Widen(x[g][j]);
        const D4 yd = b0 * xd + state[g];
        y[g][j] = Narrow(yd);
        state[g] = RoundToFloat(a * yd + b1 * xd);
      }
    }
#pragma GCC unroll 4
    for (int g = 0; g < kGroups; ++g) {
      Transpose(y[g][0], y[g][1], y[g][2], y[g][3]);
#pragma GCC unroll 4
      for (int f = 0; f < 4; ++f) Store(out[g * kGroup + f] + i, y[g][f]);
    }
  }
  for (; i < count; ++i) {
    for (int f = 0; f < DcBlocker::kLanes; ++f) {
      // Vector elements are read and written by subscript (clang binds no
      // reference to them).
      D4& s = state[f / kGroup];
      const int lane = f % kGroup;
      const double x = in[f][i];
      const double y = kB0 * x + s[lane];
      out[f][i] = static_cast<float>(y);
      s[lane] = static_cast<float>(kA * y + kB1 * x);
    }
  }
}

}  // namespace

void DcBlocker::Filter(const float* in, float* out, int32_t count) {
  float state = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    const double x = in[i];
    const double y = kB0 * x + state;
    out[i] = static_cast<float>(y);
    state = static_cast<float>(kA * y + kB1 * x);
  }
}

void DcBlocker::FilterFrames(const float* const* in, float* const* out, int frames, int32_t count) {
  // Lanes without a frame of their own repeat the last frame; they compute
  // and store the same values at the same addresses as that frame.
  const float* lanesIn[kLanes];
  float* lanesOut[kLanes];
  for (int f = 0; f < kLanes; ++f) {
    const int source = f < frames ? f : frames - 1;
    lanesIn[f] = in[source];
    lanesOut[f] = out[source];
  }
  FilterLanes(lanesIn, lanesOut, count);
}

}  // namespace klyra
