// The entry points COM calls in a server library. Exported by name (and on
// Windows with ordinals 2 to 5 through SDKKlyra.def).
#include "SDKKlyraCom.h"
#include "com/class_factory.h"
#include "com/com_call.h"
#include "com/com_object.h"
#include "com/registration.h"

#if defined(_WIN32)
#define KLYRA_COM_EXPORT extern "C"
#else
#define KLYRA_COM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Only CLSID_KlyraIdentificationClient is served, not the identifier that
// registration writes. A new factory is made for every call.
KLYRA_COM_EXPORT KlyraHResult KLYRA_STDCALL DllGetClassObject(const KlyraGuid& rclsid,
                                                              const KlyraGuid& riid, void** ppv) {
  using klyra::com::ComClassFactory;
  if (ppv == nullptr) return KLYRA_E_POINTER;
  *ppv = nullptr;
  if (!klyra::com::SameGuid(rclsid, CLSID_KlyraIdentificationClient)) {
    return KLYRA_CLASS_E_CLASSNOTAVAILABLE;
  }
  return klyra::com::ComCall([&] {
    auto* factory = new ComClassFactory;
    const KlyraHResult answer = factory->QueryInterface(riid, ppv);
    factory->Release();
    return answer;
  });
}

KLYRA_COM_EXPORT KlyraHResult KLYRA_STDCALL DllCanUnloadNow(void) {
  return klyra::com::ModuleInUse() ? KLYRA_S_FALSE : KLYRA_S_OK;
}

KLYRA_COM_EXPORT KlyraHResult KLYRA_STDCALL DllRegisterServer(void) {
  return klyra::com::RegisterServer();
}

KLYRA_COM_EXPORT KlyraHResult KLYRA_STDCALL DllUnregisterServer(void) {
  return klyra::com::UnregisterServer();
}
