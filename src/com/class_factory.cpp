/*
 * Creates the COM client object on request and hands out the interface asked for. CreateInstance
 * builds a ClientObject, wraps it in a ComIdentificationClient and passes the caller a reference
 * through QueryInterface.
 */
#include "com/class_factory.h"

#include <memory>

#include "client/client_object.h"
#include "com/com_call.h"
#include "com/com_identification_client.h"
#include "com/interface_query.h"

namespace klyra::com {
namespace {

// The client is reference counted, so the unique_ptr must give it up through Release rather than
// delete.
struct ReleaseClient {
  void operator()(IdentificationClient* client) const { client->Release(); }
};

}  // namespace

KlyraHResult ComClassFactory::QueryInterface(const KlyraGuid& riid, void** ppv) {
  const bool answered =
      SameGuid(riid, KLYRA_IID_IUnknown) || SameGuid(riid, KLYRA_IID_IClassFactory);
  return AnswerQuery(answered ? static_cast<KlyraClassFactory*>(this) : nullptr, ppv);
}

KlyraHResult ComClassFactory::CreateInstance(KlyraUnknown* outer, const KlyraGuid& riid,
                                             void** ppv) {
  if (ppv == nullptr) return KLYRA_E_POINTER;
  *ppv = nullptr;
  if (outer != nullptr) return KLYRA_CLASS_E_NOAGGREGATION;
  if (!SameGuid(riid, IID_IIdentificationClient)) return KLYRA_E_NOINTERFACE;
  return ComCall([&] {
    // Holds the client's reference while the wrapper is allocated, so that it is released if that
    // allocation throws.
    std::unique_ptr<IdentificationClient, ReleaseClient> client(new ClientObject);
    auto* object = new ComIdentificationClient(client.get());
    client.release();  // now the object's
    const KlyraHResult answer = object->QueryInterface(riid, ppv);
    // Gives up the creation reference. The caller's reference from QueryInterface keeps the object
    // alive, and if the query failed the object goes away here.
    object->Release();
    return answer;
  });
}

KlyraHResult ComClassFactory::LockServer(KlyraBool lock) {
  if (lock != 0) {
    LockModule();
  } else {
    UnlockModule();
  }
  return KLYRA_S_OK;
}

}  // namespace klyra::com
