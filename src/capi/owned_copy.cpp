#include "capi/owned_copy.h"

#include <cstdlib>
#include <cstring>

#include "capi/c_export.h"

namespace klyra::capi {

char* OwnedCopy(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

}  // namespace klyra::capi

// Also frees the ToText results of the tables, which are malloc'd alike.
KLYRA_C_EXPORT void KLYRA_C_CALL klyra_free(void* text) { std::free(text); }
