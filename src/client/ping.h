// Ping: asks the server the redirector names whether it answers for the
// registered client id. In: the client's server fields and error text; out: a
// result code (0 when the answer carries CODE 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/error_text.h"

namespace klyra {

int32_t RunPing(char* host, size_t hostRoom, int32_t& port, ErrorText& error);

}  // namespace klyra
