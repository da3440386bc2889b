// The registry calls of COM registration on the Windows registry itself.
#include <windows.h>

#include "platform/com_registry.h"

namespace klyra::platform {

ComRegistryKey ClassesRoot() { return HKEY_CLASSES_ROOT; }

int32_t CreateRegistryKey(ComRegistryKey parent, const char* path, ComRegistryKey* key) {
  HKEY created = nullptr;
  const LONG status = RegCreateKeyA(static_cast<HKEY>(parent), path, &created);
  if (status == ERROR_SUCCESS) *key = created;
  return status;
}

int32_t OpenRegistryKey(ComRegistryKey parent, const char* path, ComRegistryKey* key) {
  HKEY opened = nullptr;
  const LONG status = RegOpenKeyA(static_cast<HKEY>(parent), path, &opened);
  if (status == ERROR_SUCCESS) *key = opened;
  return status;
}

int32_t SetRegistryDefaultText(ComRegistryKey key, const char* text) {
  return RegSetValueExA(static_cast<HKEY>(key), nullptr, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(lstrlenA(text) + 1));
}

int32_t DeleteRegistryKey(ComRegistryKey parent, const char* path) {
  return RegDeleteKeyA(static_cast<HKEY>(parent), path);
}

void CloseRegistryKey(ComRegistryKey key) {
  if (key != HKEY_CLASSES_ROOT) RegCloseKey(static_cast<HKEY>(key));
}

}  // namespace klyra::platform
