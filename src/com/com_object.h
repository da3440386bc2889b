// What every COM object of the server shares: a reference count that starts
// at 1 and changes atomically, destruction by the Release that brings it to 0,
// and a place in the module's live-object count from construction to
// destruction. Interface is the table the object implements first.
#pragma once

#include "SDKKlyraCom.h"
#include "com/module_counters.h"
#include "platform/atomic_count.h"

namespace klyra::com {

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
