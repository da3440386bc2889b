/*
 * Finds a field by scanning the body between "&" signs and decodes only the value of the first one
 * whose name matches.
 */
#include "server/request/form_field.h"

namespace klyra::server {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> FormDecode(std::string_view encoded) {
  std::string decoded;
  decoded.reserve(encoded.size());
  for (size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '+') {
      decoded.push_back(' ');
    } else if (c == '%') {
      // Both digits must lie inside the text: "%4" is refused, "%41" becomes "A".
      if (i + 2 >= encoded.size()) return std::nullopt;
      const int high = HexValue(encoded[i + 1]);
      const int low = HexValue(encoded[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      decoded.push_back(c);
    }
  }
  return decoded;
}

std::optional<std::string> FormFieldValue(std::string_view body, std::string_view name) {
  size_t start = 0;
  // "<=" lets an empty body, or the end after a last "&", count as one empty field; start then
  // becomes size + 1 and the loop ends.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view field = body.substr(start, end - start);
    const size_t equals = field.find('=');
    // Without "=" the whole field is the key. Keys are compared as sent, without decoding.
    const std::string_view key = field.substr(0, equals);
    if (key == name) {
      // A name without "=" is present with an empty value, unlike an absent field.
      if (equals == std::string_view::npos) return std::string();
      // The first match decides: if its value is badly encoded, later fields of that name are not
      // tried.
      return FormDecode(field.substr(equals + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace klyra::server
