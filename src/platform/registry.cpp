#include "platform/registry.h"

namespace klyra::platform {
namespace {

RegistrySource* installed = nullptr;

}  // namespace

RegistrySource& Registry() { return installed != nullptr ? *installed : SystemRegistry(); }

void SetRegistryForTesting(RegistrySource* source) { installed = source; }

}  // namespace klyra::platform
