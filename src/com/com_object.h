// What every COM object of the server shares, and the module's life that
// they make up. Objects: a reference count that starts at 1 and changes
// atomically, destruction by the Release that brings it to 0, the
// QueryInterface rule, and a place in the module's live-object count from
// construction to destruction. The module: that count and the locks taken with
// LockServer, both 0 at load and changed only atomically, so any thread may
// call these functions. Interface is the table an object implements first.
#pragma once

#include <cstdint>

#include "SDKKlyraCom.h"
#include "platform/atomic_count.h"

namespace klyra::com {

void CountObjectMade();
void CountObjectGone();
void LockModule();
void UnlockModule();
// True while an object of the server exists or a lock is held.
bool ModuleInUse();

// Identifiers compare byte for byte.
bool SameGuid(const KlyraGuid& a, const KlyraGuid& b);

// The answer of every QueryInterface, where found is the table the object
// chose or null when the object does not answer the identifier: S_OK with
// found in *ppv and one reference more; E_NOINTERFACE with null in *ppv when
// found is null; E_POINTER when ppv itself is null.
KlyraHResult AnswerQuery(KlyraUnknown* found, void** ppv);

template <typename Interface>
class ComObject : public Interface {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  KlyraRefCount KLYRA_STDCALL AddRef() override {
    return static_cast<KlyraRefCount>(platform::AtomicIncrement(&references_));
  }

  KlyraRefCount KLYRA_STDCALL Release() override {
    const int32_t left = platform::AtomicDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<KlyraRefCount>(left);
  }

 protected:
  ComObject() { CountObjectMade(); }
  virtual ~ComObject() { CountObjectGone(); }

 private:
  volatile int32_t references_ = 1;
};

}  // namespace klyra::com
