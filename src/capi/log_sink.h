// Where the C interface sends the SDK's diagnostic lines until the host
// chooses (klyra_set_log_sink, klyra_reset_log_sink): standard error. In:
// nothing; out: the process-wide sink of platform/console.h. Not thread-safe,
// like the sink itself (klyra.h, convention 9).
#pragma once

namespace klyra::capi {

// Sends the lines to standard error unless the host chose a destination;
// called by klyra_client_create.
void ApplyDefaultLogSink();

}  // namespace klyra::capi
