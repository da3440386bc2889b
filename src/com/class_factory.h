// ComClassFactory: the IClassFactory that makes ComIdentificationClient
// objects, each around a new ClientObject. Out: the object's
// IIdentificationClient table with the one reference the caller holds.
// LockServer changes the module's lock count.
#pragma once

#include "SDKKlyraCom.h"
#include "com/com_object.h"

namespace klyra::com {

class ComClassFactory final : public ComObject<KlyraClassFactory> {
 public:
  ComClassFactory() = default;

  // Answers IUnknown and IClassFactory.
  KlyraHResult KLYRA_STDCALL QueryInterface(const KlyraGuid& riid, void** ppv) override;
  // Refuses an outer object and every identifier but IIdentificationClient's
  // (IUnknown included).
  KlyraHResult KLYRA_STDCALL CreateInstance(KlyraUnknown* outer, const KlyraGuid& riid,
                                            void** ppv) override;
  KlyraHResult KLYRA_STDCALL LockServer(KlyraBool lock) override;

 private:
  ~ComClassFactory() override = default;
};

}  // namespace klyra::com
