#include "protocol/base64.h"

#include <array>

namespace klyra {
namespace {

// A-Z for 0-25, a-z for 26-51, 0-9 for 52-61, then '+' and '/'.
std::array<char, 64> BuildAlphabet() {
  std::array<char, 64> alphabet{};
  size_t next = 0;
  for (char c = 'A'; c <= 'Z'; ++c) alphabet[next++] = c;
  for (char c = 'a'; c <= 'z'; ++c) alphabet[next++] = c;
  for (char c = '0'; c <= '9'; ++c) alphabet[next++] = c;
  alphabet[next++] = '+';
  alphabet[next] = '/';
  return alphabet;
}

// Built when the library is loaded, before any request can be made.
const std::array<char, 64> kAlphabet = BuildAlphabet();

}  // namespace

std::string Base64Encode(const uint8_t* bytes, size_t count) {
  std::string text;
  if (bytes == nullptr) return text;
  text.reserve((count + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    const uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  const size_t rest = count - i;
  if (rest > 0) {
    // One byte left gives two characters and "==", two give three and "=".
    const uint32_t group = uint32_t{bytes[i]} << 16 | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

}  // namespace klyra
