/*
 * Pins down how numbers are read from text: leading white space is skipped, reading stops at the
 * first foreign character, and values out of range stick to the nearest limit.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

namespace klyra {
namespace {

TEST(NumberTextTest, DecimalReadsLikeAtoiAndSaturates) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"123", 123},
      {"  -42x", -42},
      {"+7", 7},
      {"87abc", 87},
      {"abc", 0},
      {"", 0},
      {"\n81", 81},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"-2147483648", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
      {"99999999999999999999", INT32_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDecimal(c.text), c.value) << c.text;
  // A null field is absent, which differs from a text without digits, read as 0.
  EXPECT_FALSE(ReadDecimalField(nullptr).has_value());
  EXPECT_EQ(ReadDecimalField("5").value(), 5);
}

TEST(NumberTextTest, HexReadsLikeScanfAndSaturates) {
  EXPECT_EQ(ReadHex("1a;name=value").value(), 26u);
  EXPECT_EQ(ReadHex("  FF").value(), 255u);
  EXPECT_EQ(ReadHex("00").value(), 0u);
  // Without a digit there is no value, so "zz" stays distinct from "00".
  EXPECT_FALSE(ReadHex("zz").has_value());
  EXPECT_FALSE(ReadHex("").has_value());
  EXPECT_EQ(ReadHex("ffffffffffffffffffff").value(), UINT64_MAX);
}

}  // namespace
}  // namespace klyra
