#include <windows.h>

#include "platform/registry.h"

namespace klyra::platform {
namespace {

HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::kUsers ? HKEY_USERS : HKEY_CURRENT_USER;
}

class WindowsRegistry final : public RegistrySource {
 public:
  int32_t OpenKey(RegistryRoot root, const char* path, RegistryKey* key) override {
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExA(RootKey(root), path, 0, KEY_QUERY_VALUE, &opened);
    if (status == ERROR_SUCCESS) *key = reinterpret_cast<RegistryKey>(opened);
    return static_cast<int32_t>(status);
  }

  int32_t QueryValue(RegistryKey key, const char* name, uint8_t* data, uint32_t* size) override {
    DWORD count = data != nullptr ? *size : 0;
    const LONG status =
        RegQueryValueExA(reinterpret_cast<HKEY>(key), name, nullptr, nullptr, data, &count);
    *size = count;
    return static_cast<int32_t>(status);
  }

  void CloseKey(RegistryKey key) override { RegCloseKey(reinterpret_cast<HKEY>(key)); }

  int32_t EnumUserSubkey(uint32_t index, char* name, uint32_t* length) override {
    DWORD room = *length;
    FILETIME written;
    const LONG status =
        RegEnumKeyExA(HKEY_USERS, index, name, &room, nullptr, nullptr, nullptr, &written);
    *length = room;
    return static_cast<int32_t>(status);
  }
};

}  // namespace

RegistrySource& SystemRegistry() {
  static WindowsRegistry registry;
  return registry;
}

}  // namespace klyra::platform
