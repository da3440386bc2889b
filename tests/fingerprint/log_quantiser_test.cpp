/*
 * Checks the mapping of a float power to a byte level on a logarithmic scale.
 */
#include "fingerprint/log_quantiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace klyra {
namespace {

TEST(LogQuantizerTest, Levels) {
  // The levels follow 32 steps per factor of ten above 1e-9, rounded down and held to 0..255: 0.09
  // gives 254.5, so 254. NaN maps to 0.
  const struct {
    float value;
    int level;
  } cases[] = {
      {std::ldexp(1.0f, -4), 249},
      {std::ldexp(1.0f, -10), 191},
      {std::ldexp(1.0f, -20), 95},
      {std::ldexp(1.0f, -29), 8},
      {std::ldexp(1.0f, -3), 255},
      {1.0f, 255},
      {1e30f, 255},
      {std::ldexp(1.0f, -30), 0},
      {1e-12f, 0},
      {0.0f, 0},
      {1e-5f, 127},
      {0.1f, 255},
      {0.09f, 254},
      {-1.0f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 255},
  };
  for (const auto& c : cases) EXPECT_EQ(LogQuantizer::Quantize(c.value), c.level) << c.value;
}

}  // namespace
}  // namespace klyra
