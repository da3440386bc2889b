/*
 * Checks action codes against a fixed set and turns result codes into HRESULTs.
 */
#include "com/result_mapping.h"

#include "base/result_code.h"

namespace klyra::com {

bool IsKnownAction(int32_t action) {
  switch (action) {
    case -1:
    case 1:
    case 2:
    case 3:
    case 17:
    case 18:
    case 4097:
      return true;
    default:
      return false;
  }
}

KlyraHResult MapResultCode(int32_t code) {
  // Only kUsageError changes: 9 becomes 8, while 0 stays 0.
  return code == kUsageError ? static_cast<KlyraHResult>(kNetworkError)
                             : static_cast<KlyraHResult>(code);
}

}  // namespace klyra::com
