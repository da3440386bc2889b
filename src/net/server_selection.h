// Asking the redirectors which identification server to use. In: the
// caller's host field with its room (terminator included) and port field; out:
// the fields rewritten from the first useful answer, else left as they were.
// Diagnostic lines go to standard output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace klyra {

// Queries the first, then the second redirector of the service settings;
// when both fail, writes "all redirectors failed, using default server".
void SelectServer(char* host, size_t hostRoom, int32_t& port);

// One query: true when host (and usually port) were written from the answer,
// false when the query failed and neither field was touched. A redirector that
// cannot be reached, answers without a usable length, names a host that does
// not fit, or stays silent beyond the settings' redirector wait gives 0.
// Socket failures after connecting raise the connection's exceptions.
bool QueryRedirector4ServerInternal(const char* redirectorHost, int32_t redirectorPort, char* host,
                                    size_t hostRoom, int32_t& port);

}  // namespace klyra
