// Four-float and two-double vectors for the signal stages, written with the
// compiler's generic vector extension (SSE2 on x86-64, plain code elsewhere).
// Loads and stores take any float address; no alignment is required. Lane
// arithmetic is ordinary IEEE arithmetic, so a vector result equals the
// scalar one lane by lane.
#pragma once

#include <cstring>

// The four-double and eight-float vectors never cross a call that is not
// inlined, so the ABI note about passing them without AVX does not apply
// (in this header and in the signal sources that include it).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace klyra::simd {

// The helpers here and the small templates built on them must be inlined:
// an out-of-line call passes each vector through memory.
#define KLYRA_INLINE inline __attribute__((always_inline))

// Hot loops are built twice on x86-64 Linux, for AVX and for the SSE2
// baseline, and the loader picks one for the processor. Both perform the
// same IEEE operations in the same order (no fused multiply-add), so they
// give the same bits. Not under ThreadSanitizer, whose instrumented choosers
// would run before the sanitizer has started.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__)
#define KLYRA_SIMD_CLONES __attribute__((target_clones("avx", "default")))
#else
#define KLYRA_SIMD_CLONES
#endif

typedef float F4 __attribute__((vector_size(16)));
typedef float F8 __attribute__((vector_size(32)));
// Four doubles: one AVX register where the clones below run with AVX, two
// SSE2 registers otherwise.
typedef double D4 __attribute__((vector_size(32)));

// Any vector type V of floats.
template <typename V>
KLYRA_INLINE V LoadAs(const float* p) {
  V v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

KLYRA_INLINE F4 Load(const float* p) { return LoadAs<F4>(p); }

KLYRA_INLINE void Store(float* p, F4 v) { std::memcpy(p, &v, sizeof(v)); }

KLYRA_INLINE void Store(float* p, F8 v) { std::memcpy(p, &v, sizeof(v)); }

KLYRA_INLINE F4 Splat(float x) { return F4{x, x, x, x}; }

KLYRA_INLINE F4 Reverse(F4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

// Rows a, b, c, d become columns.
KLYRA_INLINE void Transpose(F4& a, F4& b, F4& c, F4& d) {
  const F4 ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const F4 ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const F4 cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const F4 cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5);
  b = __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7);
  c = __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5);
  d = __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7);
}

KLYRA_INLINE D4 Widen(F4 v) { return __builtin_convertvector(v, D4); }
// Rounds each lane to float.
KLYRA_INLINE F4 Narrow(D4 v) { return __builtin_convertvector(v, F4); }
// Each lane rounded to float precision and widened again.
KLYRA_INLINE D4 RoundToFloat(D4 v) { return Widen(Narrow(v)); }

}  // namespace klyra::simd
