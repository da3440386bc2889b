#include "com/registration.h"

#include <cstdint>

#include "platform/com_registry.h"

namespace klyra::com {
namespace {

#define KLYRA_CLASS_KEY "{" KLYRA_REGISTERED_CLSID_TEXT "}"
constexpr const char kClassPath[] = "CLSID\\" KLYRA_CLASS_KEY;
constexpr const char kServerPath[] = "CLSID\\" KLYRA_CLASS_KEY "\\InprocServer32";
constexpr const char kClassKey[] = KLYRA_CLASS_KEY;
constexpr const char kServerKey[] = KLYRA_CLASS_KEY "\\InprocServer32";
#undef KLYRA_CLASS_KEY

// A registry status is a system error code; as a raw value it would read as
// a success HRESULT (regsvr32 and every COM caller test the severity bit), so
// it is returned in its HRESULT form.
KlyraHResult FromStatus(int32_t status) {
  if (status == 0) return KLYRA_S_OK;
  return static_cast<KlyraHResult>(0x80070000u | (static_cast<uint32_t>(status) & 0xFFFFu));
}

int32_t Register() {
  platform::ComRegistryKey key = nullptr;
  int32_t status = platform::CreateRegistryKey(platform::ClassesRoot(), kClassPath, &key);
  if (status != 0) return status;
  platform::CloseRegistryKey(key);
  status = platform::CreateRegistryKey(platform::ClassesRoot(), kServerPath, &key);
  if (status != 0) return status;
  status = platform::SetRegistryDefaultText(key, KLYRA_MODULE_FILE_NAME);
  platform::CloseRegistryKey(key);
  return status;
}

int32_t Unregister() {
  platform::ComRegistryKey classes = nullptr;
  int32_t status = platform::OpenRegistryKey(platform::ClassesRoot(), "CLSID", &classes);
  if (status != 0) return status;
  status = platform::DeleteRegistryKey(classes, kServerKey);
  if (status == 0) status = platform::DeleteRegistryKey(classes, kClassKey);
  platform::CloseRegistryKey(classes);
  return status;
}

}  // namespace

KlyraHResult RegisterServer() { return FromStatus(Register()); }

KlyraHResult UnregisterServer() { return FromStatus(Unregister()); }

}  // namespace klyra::com
