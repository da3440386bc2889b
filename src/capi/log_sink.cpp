// klyra_set_log_sink and klyra_reset_log_sink: the SDK's diagnostic lines,
// which are all warnings, go to standard error until the host chooses, then
// to the host's callback with their level, nowhere, or to standard output.
#include "capi/log_sink.h"

#include <cstdio>

#include "capi/c_export.h"
#include "platform/console.h"

namespace {

struct LogTarget {
  klyra_log_fn sink;
  void* user;
};

// The host's sink, process-wide like the console's own (klyra.h, convention 9).
LogTarget target{nullptr, nullptr};
// Whether the host chose where lines go; until then they go to standard error.
bool hostChose = false;

void ToHost(void* user, const char* text) {
  const LogTarget* host = static_cast<const LogTarget*>(user);
  host->sink(host->user, KLYRA_LOG_WARNING, text);
}

void Drop(void*, const char*) {}

// A host's standard output may carry its own data (a tool's JSON, a pipe);
// standard error is where a program's diagnostics are looked for.
void ToStandardError(void*, const char* text) {
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

void klyra::capi::ApplyDefaultLogSink() {
  if (!hostChose) klyra::platform::SetDiagnosticSink(ToStandardError, nullptr);
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_set_log_sink(klyra_log_fn sink, int32_t min_level,
                                                    void* user) {
  hostChose = true;
  if (sink == nullptr || min_level > KLYRA_LOG_WARNING) {
    klyra::platform::SetDiagnosticSink(Drop, nullptr);
    return;
  }
  target = LogTarget{sink, user};
  klyra::platform::SetDiagnosticSink(ToHost, &target);
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_reset_log_sink(void) {
  hostChose = true;
  klyra::platform::SetDiagnosticSink(nullptr, nullptr);
}
