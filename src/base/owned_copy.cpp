/*
 * Duplicates a text, terminator included, with malloc; an empty text gives a one-byte copy, not
 * null.
 */
#include "base/owned_copy.h"

#include <cstdlib>
#include <cstring>

namespace klyra {

char* OwnedCopy(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

}  // namespace klyra
