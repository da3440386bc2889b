#include "platform/console.h"

#include <cstdio>

namespace klyra::platform {
namespace {

DiagnosticSink sink = nullptr;
void* sinkUser = nullptr;

}  // namespace

void WriteDiagnosticLine(const char* text) {
  if (sink != nullptr) {
    sink(sinkUser, text);
    return;
  }
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void SetDiagnosticSink(DiagnosticSink newSink, void* user) {
  sink = newSink;
  sinkUser = user;
}

}  // namespace klyra::platform
