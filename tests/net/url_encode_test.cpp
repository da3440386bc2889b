#include "net/url_encode.h"

#include <gtest/gtest.h>

#include <string>

#include "support/raised.h"

namespace klyra {
namespace {

TEST(UrlEncodeTest, EncodesByteByByte) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"A B", "A+B"},
      {"<=+/>", "%3C%3D%2B%2F%3E"},
      {"\r\n", "%0D%0A"},
      {std::string("\0\x7f\x80\xff", 4), "%00%7F%80%FF"},
      {"&amp;", "%26amp%3B"},
  };
  for (const auto& c : cases) {
    const std::string encoded = UrlEncode(c.in.data(), c.in.size());
    EXPECT_EQ(encoded, c.out) << c.in;
    EXPECT_LE(encoded.size(), 3 * c.in.size());
  }
}

TEST(UrlEncodeTest, NibbleToHexAcceptsOnlyZeroToFifteen) {
  const std::string digits = "0123456789ABCDEF";
  for (int value = 0; value < 16; ++value) EXPECT_EQ(nibble2hex(value), digits[value]);
  for (int value : {-1, 16, 255}) {
    EXPECT_EQ(test::RaisedMessage([&] { nibble2hex(value); }),
              "string:invalid argument in nibble2hex()");
  }
}

}  // namespace
}  // namespace klyra
