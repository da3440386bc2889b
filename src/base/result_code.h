// Result codes returned by every operation that can fail (32-bit signed).
// 2 to 4 are not used; callers compare by value.
#pragma once

#include <cstdint>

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

}  // namespace klyra
