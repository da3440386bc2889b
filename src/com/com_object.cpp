#include "com/module_counters.h"

#include <cstdint>

#include "platform/atomic_count.h"

namespace klyra::com {
namespace {

volatile int32_t live_objects = 0;
volatile int32_t locks = 0;

}  // namespace

void CountObjectMade() { platform::AtomicIncrement(&live_objects); }
void CountObjectGone() { platform::AtomicDecrement(&live_objects); }
void LockModule() { platform::AtomicIncrement(&locks); }
void UnlockModule() { platform::AtomicDecrement(&locks); }

bool ModuleInUse() {
  return platform::AtomicRead(&live_objects) != 0 || platform::AtomicRead(&locks) != 0;
}

}  // namespace klyra::com
