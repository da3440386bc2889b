/* The audio that the wine hosts and the native driver both generate, bit for
 * bit the same in C and C++: integer arithmetic only. In: a sample index;
 * out: a 16-bit sample of a tone sweep with a little noise, far from silence
 * in every band the fingerprint measures. */
#ifndef KLYRA_TESTS_WIN32_WINE_SIGNAL_H
#define KLYRA_TESTS_WIN32_WINE_SIGNAL_H

#include <stdint.h>

/* Rate of every buffer and WAV file of the wine suite. */
#define KLYRA_TEST_RATE 11025

static inline int16_t klyra_test_sample(int32_t index) {
  /* A triangle wave whose period walks from 8 to 71 samples and back (about
   * 155 Hz to 1.4 kHz), plus noise from a 32-bit linear congruential step. */
  const uint32_t i = (uint32_t)index;
  const uint32_t period = 8u + (i / 2205u) % 64u;
  const uint32_t phase = i % period;
  const int32_t triangle =
      (int32_t)(phase < period / 2 ? phase : period - phase) * 24000 / (int32_t)period - 6000;
  const uint32_t noise = (i * 1664525u + 1013904223u) >> 21; /* 0 to 2047 */
  return (int16_t)(triangle + (int32_t)noise - 1024);
}

#endif
