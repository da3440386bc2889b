/*
 * Counts the "<" and "=" bytes before the first zero byte and throws ServiceFailure when either
 * count passes its bound.
 */
#include "server/request/markup_bounds.h"

#include <cstring>

#include "server/request/service_codes.h"

namespace klyra::server {

void CheckMarkupBounds(const std::string& text, const MarkupBounds& bounds) {
  // The parser reads the text up to its first zero byte.
  const size_t length = std::strlen(text.c_str());
  size_t nodes = 0;
  size_t attributes = 0;
  for (size_t i = 0; i < length; ++i) {
    nodes += text[i] == '<';
    attributes += text[i] == '=';
  }
  const std::string size = "request of " + std::to_string(length) + " bytes";
  // A count equal to the bound passes: with the default bounds 512 "<" are accepted and 513
  // refused. When both bounds are passed, this one is reported.
  if (nodes > bounds.nodes) {
    throw ServiceFailure(
        ServiceCode::kBadRequest,
        size + " holds more than " + std::to_string(bounds.nodes) + " markup nodes");
  }
  if (attributes > bounds.attributes) {
    throw ServiceFailure(
        ServiceCode::kBadRequest,
        size + " holds more than " + std::to_string(bounds.attributes) + " attributes (\"=\")");
  }
}

}  // namespace klyra::server
