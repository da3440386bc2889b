/*
 * Escapes in a single pass over the source text, so an entity just written is not escaped again,
 * while an ampersand already in the source is.
 */
#include "protocol/xml_escape.h"

namespace klyra {

void AppendXmlEscaped(std::string& document, const char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    switch (*text) {
      case '&':
        document += "&amp;";
        break;
      case '<':
        document += "&lt;";
        break;
      case '>':
        document += "&gt;";
        break;
      default:
        document += *text;
    }
  }
}

}  // namespace klyra
