#include "net/length_field.h"

#include <cctype>

#include "base/number_text.h"
#include "net/http_limits.h"

namespace klyra {
namespace {

// True when text starts, after blanks and one sign, with a decimal digit:
// atoi gives 0 both for "0" and for text without a number.
bool HasDecimalDigit(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (*text == '+' || *text == '-') ++text;
  return *text >= '0' && *text <= '9';
}

}  // namespace

std::optional<size_t> ReadContentLength(const char* text) {
  if (!HasDecimalDigit(text)) return std::nullopt;
  const int32_t value = ReadDecimal(text);
  if (value < 0 || static_cast<size_t>(value) > kMaxBodyBytes) return std::nullopt;
  return static_cast<size_t>(value);
}

std::optional<size_t> ReadChunkSize(const char* text) {
  const std::optional<uint64_t> value = ReadHex(text);
  if (!value || *value > kMaxBodyBytes) return std::nullopt;
  return static_cast<size_t>(*value);
}

}  // namespace klyra
