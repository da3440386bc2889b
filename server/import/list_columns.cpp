/*
 * Fits a text to a column measured in characters and reads from the environment whether UTF-8 can
 * be shown. Widths are counted in characters but cuts are made at byte offsets, so the helpers
 * translate between the two.
 */
#include "server/import/list_columns.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "server/catalogue/record_text_bounds.h"

namespace klyra::server {
namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

size_t CharacterCount(const std::string& text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char byte) { return !IsContinuation(byte); }));
}

// The byte offset where the character after the first `characters` starts.
size_t OffsetOfCharacter(const std::string& text, size_t characters) {
  size_t at = 0;
  for (size_t seen = 0; at < text.size(); ++at) {
    // Continuation bytes do not advance seen, so the stop falls where a character starts: in
    // "aéb", 2 characters give offset 3. A text with no more characters than asked gives its size.
    if (!IsContinuation(text[at]) && seen++ == characters) break;
  }
  return at;
}

}  // namespace

std::string ListColumn(const std::string& text, size_t columns, bool utf8Output) {
  std::string shown = text;
  if (CharacterCount(text) > columns) {
    const std::string ellipsis = utf8Output ? "\xe2\x80\xa6" : "...";
    // The ellipsis counts towards the width: of 10 columns, "..." leaves 7 and the one-character
    // form 9.
    const size_t room = columns > CharacterCount(ellipsis) ? columns - CharacterCount(ellipsis) : 0;
    shown = CutText(text, OffsetOfCharacter(text, room)) + ellipsis;
  }
  const size_t count = CharacterCount(shown);
  if (count < columns) shown.append(columns - count, ' ');
  return shown;
}

bool OutputIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset. The first non-empty one decides, so LC_ALL=C gives false
    // even when LANG names UTF-8.
    if (value == nullptr || *value == 0) continue;
    std::string lower(value);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

}  // namespace klyra::server
