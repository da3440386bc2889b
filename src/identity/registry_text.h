// One registry value read as text. In: a root, a key path and a value name
// (zero-terminated, not kept); out: an owned copy of the value's bytes up to
// the first zero byte, or defaultText when the key or value cannot be read.
#pragma once

#include <string>

#include "platform/registry.h"

namespace klyra {

std::string ReadRegistryText(platform::RegistryRoot root, const char* keyPath,
                             const char* valueName, const char* defaultText);

}  // namespace klyra
