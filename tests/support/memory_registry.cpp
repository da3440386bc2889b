/*
 * Answers the registry interface from maps in memory. A key handle is a pointer to the value map
 * inside keys_; it stays valid while other keys are added, because std::map does not move its
 * elements. Values are read in two steps, a size query without a buffer and then the data itself.
 */
#include "support/memory_registry.h"

#include <cctype>
#include <cstring>

namespace klyra::test {

using platform::kRegistryMoreData;
using platform::kRegistryNoMoreItems;
using platform::kRegistryNotFound;
using platform::kRegistrySuccess;

// Only the path is lowered, so the users path Software\X is stored as users\software\x, while
// value names still match by exact case.
std::string MemoryRegistry::KeyName(platform::RegistryRoot root, const std::string& path) {
  std::string name = root == platform::RegistryRoot::kUsers ? "users\\" : "current\\";
  for (char c : path) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void MemoryRegistry::AddKey(platform::RegistryRoot root, const std::string& path) {
  // Indexing creates the key with no values and leaves an existing one as it is.
  keys_[KeyName(root, path)];
}

void MemoryRegistry::SetValue(platform::RegistryRoot root, const std::string& path,
                              const std::string& name, const std::string& bytes) {
  keys_[KeyName(root, path)][name] = bytes;
}

int32_t MemoryRegistry::OpenKey(platform::RegistryRoot root, const char* path,
                                platform::RegistryKey* key) {
  // Logged before the lookup and in the caller's spelling, so failed opens appear as well.
  opened_.push_back((root == platform::RegistryRoot::kUsers ? "users\\" : "current\\") +
                    std::string(path));
  auto found = keys_.find(KeyName(root, path));
  if (found == keys_.end()) return kRegistryNotFound;
  *key = &found->second;
  ++openCount_;
  return kRegistrySuccess;
}

int32_t MemoryRegistry::QueryValue(platform::RegistryKey key, const char* name, uint8_t* data,
                                   uint32_t* size) {
  const Values& values = *static_cast<const Values*>(key);
  auto found = values.find(name);
  if (found == values.end()) return kRegistryNotFound;
  const std::string& bytes = found->second;
  if (data == nullptr) {
    *size = static_cast<uint32_t>(bytes.size());
    return kRegistrySuccess;
  }
  if (failDataQueries_) return kRegistryNotFound;
  // Nothing is copied into a short buffer, but the needed size goes back to the caller.
  if (*size < bytes.size()) {
    *size = static_cast<uint32_t>(bytes.size());
    return kRegistryMoreData;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  *size = static_cast<uint32_t>(bytes.size());
  return kRegistrySuccess;
}

// The count is successful opens less closes, so 0 means that they balance.
void MemoryRegistry::CloseKey(platform::RegistryKey) { --openCount_; }

int32_t MemoryRegistry::EnumUserSubkey(uint32_t index, char* name, uint32_t* length) {
  if (index >= subkeys_.size()) return kRegistryNoMoreItems;
  const std::string& subkey = subkeys_[index];
  // The buffer needs room for the terminator, yet the length handed back leaves it out: a name of
  // 3 characters needs 4 and reports 3.
  if (subkey.size() + 1 > *length) return kRegistryMoreData;
  std::memcpy(name, subkey.c_str(), subkey.size() + 1);
  *length = static_cast<uint32_t>(subkey.size());
  return kRegistrySuccess;
}

}  // namespace klyra::test
