// klyra_set_log_sink and klyra_reset_log_sink: the SDK's diagnostic lines,
// which are all warnings, go to the host's callback with their level, are
// dropped, or go back to standard output.
#include "capi/c_export.h"
#include "platform/console.h"

namespace {

struct LogTarget {
  klyra_log_fn sink;
  void* user;
};

// The host's sink, process-wide like the console's own (klyra.h, convention 9).
LogTarget target{nullptr, nullptr};

void ToHost(void* user, const char* text) {
  const LogTarget* host = static_cast<const LogTarget*>(user);
  host->sink(host->user, KLYRA_LOG_WARNING, text);
}

void Drop(void*, const char*) {}

}  // namespace

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_set_log_sink(klyra_log_fn sink, int32_t min_level,
                                                    void* user) {
  if (sink == nullptr || min_level > KLYRA_LOG_WARNING) {
    klyra::platform::SetDiagnosticSink(Drop, nullptr);
    return;
  }
  target = LogTarget{sink, user};
  klyra::platform::SetDiagnosticSink(ToHost, &target);
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_reset_log_sink(void) {
  klyra::platform::SetDiagnosticSink(nullptr, nullptr);
}
