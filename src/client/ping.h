// Ping: asks the server the redirector names whether it answers for the
// registered client id. In: the client's server address and error text; out: a
// result code (0 when the answer carries CODE 0).
#pragma once

#include <cstdint>

#include "base/error_text.h"
#include "base/server_address.h"

namespace klyra {

int32_t RunPing(ServerAddress& server, ErrorText& error);

}  // namespace klyra
