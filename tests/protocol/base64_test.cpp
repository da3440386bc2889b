#include "protocol/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace klyra {
namespace {

std::string Encode(const std::string& bytes) {
  return Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(Base64Test, RfcTestVectors) {
  const struct {
    const char* bytes;
    const char* text;
  } vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& v : vectors) EXPECT_EQ(Encode(v.bytes), v.text) << v.bytes;
}

TEST(Base64Test, EveryAlphabetCharacterInOrder) {
  // Six-bit groups 0, 1, ..., 63 packed into 48 bytes.
  std::string bytes;
  for (int group = 0; group < 64; group += 4) {
    const uint32_t bits = group << 18 | (group + 1) << 12 | (group + 2) << 6 | (group + 3);
    bytes += static_cast<char>(bits >> 16);
    bytes += static_cast<char>(bits >> 8);
    bytes += static_cast<char>(bits);
  }
  EXPECT_EQ(Encode(bytes), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

TEST(Base64Test, FingerprintLengthsAndPadding) {
  const struct {
    size_t count;
    size_t length;
    size_t padding;  // "=" characters, all at the end
  } cases[] = {{10, 16, 2}, {30, 40, 0}, {20, 28, 1}, {3000, 4000, 0}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes(c.count, 0xA5);
    const std::string text = Base64Encode(bytes.data(), bytes.size());
    EXPECT_EQ(text.size(), c.length) << c.count;
    EXPECT_EQ(text.find('='), c.padding == 0 ? std::string::npos : c.length - c.padding);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  }
}

TEST(Base64Test, HighBytesAndNullInput) {
  EXPECT_EQ(Encode("\xFF\xFE\xFD"), "//79");
  EXPECT_EQ(Encode(std::string("\0\0", 2)), "AAA=");
  EXPECT_EQ(Base64Encode(nullptr, 0), "");
}

struct Base64Case {
  const char* text;
  std::optional<std::vector<uint8_t>> bytes;
};

TEST(Base64Test, DecodesPaddedTextAndRefusesOtherText) {
  const std::vector<Base64Case> cases = {
      {"", std::vector<uint8_t>{}},
      {"AAEC", std::vector<uint8_t>{0, 1, 2}},
      {"\r\n/w==\r\n", std::vector<uint8_t>{255}},
      {"AAE=", std::vector<uint8_t>{0, 1}},
      {"AAE", std::nullopt},       // not whole groups
      {"A===", std::nullopt},      // padding too early
      {"AA==AA==", std::nullopt},  // data after padding
      {"AA*A", std::nullopt},
  };
  for (const Base64Case& c : cases) EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
}

TEST(Base64Test, DecodesWhatItEncodes) {
  std::vector<uint8_t> bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<uint8_t>(value));
  for (size_t count = 0; count <= 4; ++count) {
    const std::vector<uint8_t> part(bytes.end() - static_cast<std::ptrdiff_t>(count), bytes.end());
    EXPECT_EQ(Base64Decode(Base64Encode(part.data(), part.size())), part) << count;
  }
  EXPECT_EQ(Base64Decode(Base64Encode(bytes.data(), bytes.size())), bytes);
}

}  // namespace
}  // namespace klyra
