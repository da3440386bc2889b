#include <windows.h>

#include "platform/atomic_count.h"

namespace klyra::platform {

// LONG is 32 bits on Windows, so the counter is reinterpreted in place.
static_assert(sizeof(LONG) == sizeof(int32_t), "LONG must be 32 bits");

int32_t AtomicIncrement(volatile int32_t* counter) {
  return InterlockedIncrement(reinterpret_cast<volatile LONG*>(counter));
}

int32_t AtomicDecrement(volatile int32_t* counter) {
  return InterlockedDecrement(reinterpret_cast<volatile LONG*>(counter));
}

int32_t AtomicRead(volatile int32_t* counter) {
  return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(counter), 0, 0);
}

}  // namespace klyra::platform
