// Four-float and two-double vectors for the signal stages, written with the
// compiler's generic vector extension (SSE2 on x86-64, plain code elsewhere).
// Loads and stores take any float address; no alignment is required. Lane
// arithmetic is ordinary IEEE arithmetic, so a vector result equals the
// scalar one lane by lane.
#pragma once

#include <cstring>

namespace klyra::simd {

typedef float F4 __attribute__((vector_size(16)));
typedef float F2 __attribute__((vector_size(8)));
typedef double D2 __attribute__((vector_size(16)));

inline F4 Load(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

inline void Store(float* p, F4 v) { std::memcpy(p, &v, sizeof(v)); }

inline F4 Splat(float x) { return F4{x, x, x, x}; }

inline F4 Reverse(F4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

// Rows a, b, c, d become columns.
inline void Transpose(F4& a, F4& b, F4& c, F4& d) {
  const F4 ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const F4 ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const F4 cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const F4 cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5);
  b = __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7);
  c = __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5);
  d = __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7);
}

inline D2 Low(F4 v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), D2); }
inline D2 High(F4 v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), D2); }

// Rounds both halves to float and joins them: low lanes from lo.
inline F4 Join(D2 lo, D2 hi) {
  const F2 l = __builtin_convertvector(lo, F2);
  const F2 h = __builtin_convertvector(hi, F2);
  return __builtin_shufflevector(l, h, 0, 1, 2, 3);
}

// A double rounded to float precision and widened again.
inline D2 RoundToFloat(D2 v) { return __builtin_convertvector(__builtin_convertvector(v, F2), D2); }

}  // namespace klyra::simd
