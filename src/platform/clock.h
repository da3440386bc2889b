// The monotonic clock that bounded waits measure against. In: nothing; out:
// milliseconds from an arbitrary fixed start, never going backwards.
#pragma once

#include <cstdint>

namespace klyra::platform {

int64_t MonotonicMilliseconds();

}  // namespace klyra::platform
