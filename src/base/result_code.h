// Result codes returned by every operation that can fail (32-bit signed).
// 2 to 4 are not used; callers compare by value. The public header's
// KlyraResultCode names the same values for hosts.
#pragma once

#include <cstdint>

#include "SDKKlyra.h"

namespace klyra {

enum ResultCode : int32_t {
  kSuccess = 0,
  kFailure = 1,
  kParseError = 5,
  kHttpError = 6,
  kServerError = 7,
  kNetworkError = 8,
  kUsageError = 9,
  kTimeout = 10,
  kCancelled = 11,
};

static_assert(kSuccess == KLYRA_OK && kFailure == KLYRA_FAILURE &&
                  kParseError == KLYRA_PARSE_ERROR && kHttpError == KLYRA_HTTP_ERROR &&
                  kServerError == KLYRA_SERVER_ERROR && kNetworkError == KLYRA_NETWORK_ERROR &&
                  kUsageError == KLYRA_USAGE_ERROR && kTimeout == KLYRA_TIMEOUT &&
                  kCancelled == KLYRA_CANCELLED,
              "result codes differ from the public header's");

}  // namespace klyra
