#include "base/terminal_text.h"

#include <algorithm>
#include <cstdio>

namespace klyra {
namespace {

constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kC1First = 0x80, kC1Last = 0x9F;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the whole UTF-8 sequence that starts text[at], 0 when none
// does (a stray continuation byte, a lead byte cut short, an overlong form).
size_t Utf8SequenceAt(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                                                       : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return 0;
  }
  return length;
}

}  // namespace

size_t ControlLengthAt(std::string_view text, size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x20 || c == kDelete) return 1;
  if (c < 0x80) return 0;
  const size_t sequence = Utf8SequenceAt(text, at);
  if (sequence == 0) return c <= kC1Last ? 1 : 0;  // 8-bit text: C1 bytes only
  const auto second = static_cast<unsigned char>(text[at + 1]);
  // U+0080 to U+009F: 0xC2 0x80 to 0xC2 0x9F.
  if (c == 0xC2 && second >= kC1First && second <= kC1Last) return 2;
  // U+2028 and U+2029: 0xE2 0x80 0xA8 and 0xE2 0x80 0xA9.
  if (c == 0xE2 && second == 0x80 &&
      (static_cast<unsigned char>(text[at + 2]) == 0xA8 ||
       static_cast<unsigned char>(text[at + 2]) == 0xA9)) {
    return 3;
  }
  return 0;
}

std::string TerminalSafe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t control = ControlLengthAt(text, i);
    if (text[i] == '\t') {
      safe += ' ';
    } else if (control == 0) {
      // Whole UTF-8 sequences are copied at once, so that their
      // continuation bytes are not taken for C1 bytes.
      const size_t sequence = std::max<size_t>(1, Utf8SequenceAt(text, i));
      safe.append(text.substr(i, sequence));
      i += sequence;
      continue;
    }
    i += std::max<size_t>(1, control);
  }
  return safe;
}

std::string JsonTerminalSafe(std::string_view json) {
  std::string safe;
  safe.reserve(json.size());
  for (size_t i = 0; i < json.size();) {
    const size_t control = ControlLengthAt(json, i);
    if (control < 2) {
      const size_t sequence = std::max<size_t>(1, Utf8SequenceAt(json, i));
      safe.append(json.substr(i, sequence));
      i += sequence;
      continue;
    }
    // Two bytes: U+0080 + the second's low six bits; three: U+2028 or U+2029.
    const unsigned code = control == 2
                              ? 0x80u + (static_cast<unsigned char>(json[i + 1]) & 0x3Fu)
                              : 0x2000u + (static_cast<unsigned char>(json[i + 2]) & 0x3Fu);
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
    safe += escaped;
    i += control;
  }
  return safe;
}

}  // namespace klyra
