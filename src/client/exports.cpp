// The library's exported C entry points besides COM: DllFactory2 and the
// service settings extension.
#include <new>

#include "SDKKlyra.h"
#include "base/result_code.h"
#include "client/client_object.h"
#include "net/service_settings.h"

#if defined(_WIN32)
#define KLYRA_EXPORT extern "C" __declspec(dllexport)
#else
#define KLYRA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

KLYRA_EXPORT IdentificationClient* KLYRA_EXPORT_CALL DllFactory2(void) {
  return new (std::nothrow) klyra::ClientObject;
}

KLYRA_EXPORT int32_t KLYRA_EXPORT_CALL
KlyraSetServiceSettings(const KlyraServiceSettings* settings) {
  if (settings == nullptr || !klyra::ApplySettings(*settings)) return klyra::kUsageError;
  return klyra::kSuccess;
}
