/*
 * Formats a message over the previous one; vsnprintf counts the terminator in kSize, so at most
 * 2047 characters are kept.
 */
#include "base/error_text.h"

#include <cstdarg>
#include <cstdio>

namespace klyra {

void ErrorText::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(text_, kSize, format, args);
  va_end(args);
}

}  // namespace klyra
