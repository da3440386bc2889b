#include "net/url_encode.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace klyra
