#include "net/url_encode.h"

namespace klyra {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

char nibble2hex(int value) {
  if (value >= 0 && value <= 9) return static_cast<char>('0' + value);
  if (value >= 10 && value <= 15) return static_cast<char>('A' + value - 10);
  throw "invalid argument in nibble2hex()";
}

std::string UrlEncode(const char* bytes, size_t count) {
  std::string encoded;
  encoded.reserve(3 * count);
  for (size_t i = 0; i < count; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (IsUnreserved(c)) {
      encoded += static_cast<char>(c);
    } else if (c == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      encoded += nibble2hex(c >> 4);
      encoded += nibble2hex(c & 0x0F);
    }
  }
  return encoded;
}

}  // namespace klyra
