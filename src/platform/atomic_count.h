// Atomic increment and decrement of a 32-bit signed counter shared between
// threads (reference counts and module counters). In: the counter's address,
// which must stay valid during the call; out: the counter's new value.
#pragma once

#include <cstdint>

namespace klyra::platform {

int32_t AtomicIncrement(volatile int32_t* counter);
int32_t AtomicDecrement(volatile int32_t* counter);
// The counter's current value.
int32_t AtomicRead(volatile int32_t* counter);

}  // namespace klyra::platform
