#include "platform/atomic_count.h"

namespace klyra::platform {

int32_t AtomicIncrement(volatile int32_t* counter) {
  return __atomic_add_fetch(counter, 1, __ATOMIC_SEQ_CST);
}

int32_t AtomicDecrement(volatile int32_t* counter) {
  return __atomic_sub_fetch(counter, 1, __ATOMIC_SEQ_CST);
}

int32_t AtomicRead(volatile int32_t* counter) { return __atomic_load_n(counter, __ATOMIC_SEQ_CST); }

}  // namespace klyra::platform
