#include "identity/registry_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace klyra {

std::string ReadRegistryText(platform::RegistryRoot root, const char* keyPath,
                             const char* valueName, const char* defaultText) {
  platform::RegistrySource& registry = platform::Registry();
  platform::RegistryKey key = nullptr;
  if (registry.OpenKey(root, keyPath, &key) != platform::kRegistrySuccess) return defaultText;

  uint32_t size = 0;
  std::vector<uint8_t> data;
  int32_t status = registry.QueryValue(key, valueName, nullptr, &size);
  if (status == platform::kRegistrySuccess || status == platform::kRegistryMoreData) {
    data.resize(size);
    status = registry.QueryValue(key, valueName, data.data(), &size);
  }
  registry.CloseKey(key);

  if (status != platform::kRegistrySuccess) return defaultText;
  // The type is not checked, so the data need not hold a zero byte: the text
  // ends at the first one or at the end of what was read, whichever is first.
  const size_t count = std::min<size_t>(size, data.size());
  if (count == 0) return std::string();
  const char* text = reinterpret_cast<const char*>(data.data());
  const void* zero = std::memchr(text, '\0', count);
  return std::string(text, zero != nullptr ? static_cast<const char*>(zero) - text : count);
}

}  // namespace klyra
