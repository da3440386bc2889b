/*
 * Turns the leading digits of a text into a number and stops at the first other character. Decimal
 * and hexadecimal reading share the white-space skip, and both clamp while they accumulate, so a
 * long run of digits cannot wrap around.
 */
#include "base/number_text.h"

#include <cctype>
#include <limits>

namespace klyra {
namespace {

// The cast matters: std::isspace is undefined for a negative char, which bytes from 0x80 up can
// be.
const char* SkipSpace(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int32_t ReadDecimal(const char* text, bool* saturated) {
  text = SkipSpace(text);
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Accumulate the magnitude with room for INT32_MIN, then clamp.
  const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                 : int64_t{std::numeric_limits<int32_t>::max()};
  int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    // Clamping at each digit keeps the next multiplication by ten within 64 bits. "-2147483649"
    // passes the limit 2147483648 at its last digit and gives INT32_MIN.
    if (magnitude > limit) {
      magnitude = limit;
      if (saturated != nullptr) *saturated = true;
    }
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::optional<int32_t> ReadDecimalField(const char* text) {
  if (text == nullptr) return std::nullopt;
  return ReadDecimal(text);
}

std::optional<uint64_t> ReadHex(const char* text) {
  text = SkipSpace(text);
  if (HexDigit(*text) < 0) return std::nullopt;
  uint64_t value = 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (int digit; (digit = HexDigit(*text)) >= 0; ++text) {
    // Above kMax >> 4 the shift would push out the top digit. Once at kMax the value stays there.
    value = value > (kMax >> 4) ? kMax : (value << 4) | static_cast<uint64_t>(digit);
  }
  return value;
}

}  // namespace klyra
