// Ping: asks the server the redirector names whether it answers for the
// registered client id. In: the client's server address, listener (asked at
// stage 4 while the request goes out and the answer is awaited; not owned) and
// error text; out: a result code (0 when the answer carries CODE 0, 10 when
// the listener stopped the wait).
#pragma once

#include <cstdint>

#include "SDKKlyra.h"
#include "base/error_text.h"
#include "base/server_address.h"

namespace klyra {

int32_t RunPing(ServerAddress& server, ProgressListener* listener, ErrorText& error);

}  // namespace klyra
