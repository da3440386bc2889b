/*
 * Gathers six-bit values into 24-bit groups, writes three bytes for each full group and lets
 * padding close a shorter last one.
 */
#include "server/request/base64_decode.h"

namespace klyra::server {
namespace {

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Skipped before any counting, so line breaks may fall inside a group or its padding.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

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
        // One "=" leaves two bytes, two leave one: "TWE=" gives 0x4D 0x61, "TQ==" only 0x4D.
        if (padding == 1) bytes.push_back(static_cast<uint8_t>(group >> 8));
        inGroup = 0;
      }
      continue;
    }
    const int sextet = SextetOf(c);
    // Once padding was seen no further character is accepted, so a padded group is the last.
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
  // An unfinished group is refused: "TWE" without its "=" gives nothing, while empty text gives an
  // empty vector.
  if (inGroup != 0) return std::nullopt;
  return bytes;
}

}  // namespace klyra::server
