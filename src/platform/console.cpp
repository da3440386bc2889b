#include "platform/console.h"

#include <cstdio>

namespace klyra::platform {

void WriteDiagnosticLine(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace klyra::platform
