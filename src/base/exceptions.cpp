#include "base/exceptions.h"

#include <cstring>

namespace qelvo_klyra {

TEVRAException::TEVRAException(const char* text) {
  const size_t length = std::strlen(text);
  if (length > sizeof(message_) - 1) throw "MESSAGE TOO LONG FOR NetworkException";
  std::memcpy(message_, text, length + 1);
}

}  // namespace qelvo_klyra
