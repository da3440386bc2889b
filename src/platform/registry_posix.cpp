#include "platform/registry.h"

namespace klyra::platform {
namespace {

// No registry exists here: no key opens and HKEY_USERS has no subkeys.
class AbsentRegistry final : public RegistrySource {
 public:
  int32_t OpenKey(RegistryRoot, const char*, RegistryKey*) override { return kRegistryNotFound; }
  int32_t QueryValue(RegistryKey, const char*, uint8_t*, uint32_t*) override {
    return kRegistryNotFound;
  }
  void CloseKey(RegistryKey) override {}
  int32_t EnumUserSubkey(uint32_t, char*, uint32_t*) override { return kRegistryNoMoreItems; }
};

}  // namespace

RegistrySource& SystemRegistry() {
  static AbsentRegistry registry;
  return registry;
}

}  // namespace klyra::platform
