/*
 * Keeps two atomic counters, live objects and held locks, that together decide whether the module
 * is in use, and holds the identifier comparison and the common reply for QueryInterface.
 */
#include "com/com_object.h"

#include <cstring>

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

bool SameGuid(const KlyraGuid& a, const KlyraGuid& b) {
  return std::memcmp(&a, &b, sizeof(KlyraGuid)) == 0;
}

KlyraHResult AnswerQuery(KlyraUnknown* found, void** ppv) {
  if (ppv == nullptr) return KLYRA_E_POINTER;
  *ppv = found;
  if (found == nullptr) return KLYRA_E_NOINTERFACE;
  // Counted for the caller, who gives it back with Release.
  found->AddRef();
  return KLYRA_S_OK;
}

}  // namespace klyra::com
