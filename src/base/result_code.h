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

// Tied to the public header's values.
static_assert(kSuccess == static_cast<int32_t>(KLYRA_OK));
static_assert(kFailure == static_cast<int32_t>(KLYRA_FAILURE));
static_assert(kParseError == static_cast<int32_t>(KLYRA_PARSE_ERROR));
static_assert(kHttpError == static_cast<int32_t>(KLYRA_HTTP_ERROR));
static_assert(kServerError == static_cast<int32_t>(KLYRA_SERVER_ERROR));
static_assert(kNetworkError == static_cast<int32_t>(KLYRA_NETWORK_ERROR));
static_assert(kUsageError == static_cast<int32_t>(KLYRA_USAGE_ERROR));
static_assert(kTimeout == static_cast<int32_t>(KLYRA_TIMEOUT));
static_assert(kCancelled == static_cast<int32_t>(KLYRA_CANCELLED));

}  // namespace klyra
