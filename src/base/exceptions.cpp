/*
 * Copies the message into the exception itself, so the text passed in need not outlive the
 * constructor.
 */
#include "base/exceptions.h"

#include <algorithm>
#include <cstring>

namespace qelvo_klyra {

TEVRAException::TEVRAException(const char* text) {
  const size_t length = std::min(std::strlen(text), sizeof(message_) - 1);
  std::memcpy(message_, text, length);
  message_[length] = '\0';
}

}  // namespace qelvo_klyra
