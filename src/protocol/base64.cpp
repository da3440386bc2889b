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

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  uint32_t group = 0;
  int inGroup = 0;
  int padding = 0;
  for (const char c : text) {
    if (IsBlank(c)) continue;
    if (c == '=') {
      // Padding only closes the last group: "xx==" or "xxx=".
      if (inGroup < 2) return std::nullopt;
      ++padding;
      group <<= 6;
      if (++inGroup == 4) {
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        if (padding == 1) bytes.push_back(static_cast<uint8_t>(group >> 8));
        inGroup = 0;
      }
      continue;
    }
    const int sextet = SextetOf(c);
    if (sextet < 0 || padding > 0) return std::nullopt;
    group = (group << 6) | static_cast<uint32_t>(sextet);
    if (++inGroup == 4) {
      bytes.push_back(static_cast<uint8_t>(group >> 16));
      bytes.push_back(static_cast<uint8_t>(group >> 8));
      bytes.push_back(static_cast<uint8_t>(group));
      inGroup = 0;
      group = 0;
    }
  }
  if (inGroup != 0) return std::nullopt;
  return bytes;
}

}  // namespace klyra
