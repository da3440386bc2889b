// Asking the redirectors which identification server to use. In: the
// caller's server address (its host field's room bounds the host); out: the
// address rewritten from the first useful answer, else left as it was.
// Diagnostic lines go to standard output.
#pragma once

#include "base/server_address.h"

namespace klyra {

// Queries the first, then the second redirector of the service settings;
// when both fail, writes "all redirectors failed, using default server".
void SelectServer(ServerAddress& server);

// One query of redirector: true when server's host (and usually port) were
// written from the answer, false when the query failed and server was not touched. A redirector
// that cannot be reached, answers without a usable length, names a host that does not fit, or stays
// silent beyond the settings' redirector wait gives 0. Socket failures after connecting raise the
// connection's exceptions.
bool QueryRedirector4ServerInternal(const ServerAddress& redirector, ServerAddress& server);

}  // namespace klyra
