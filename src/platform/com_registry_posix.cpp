// An in-memory HKEY_CLASSES_ROOT with the registry's rules for the calls COM
// registration makes: names compare case-insensitively, creating makes the
// missing keys on the way, a key with subkeys cannot be deleted.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "platform/com_registry.h"

namespace klyra::platform {
namespace {

constexpr int32_t kSuccess = 0;
constexpr int32_t kFileNotFound = 2;
constexpr int32_t kAccessDenied = 5;
constexpr int32_t kKeyDeleted = 1018;

struct OpenKey {
  std::string path;  // full path below the root, "" for the root
};

struct Store {
  std::map<std::string, RegistryEntry> keys;  // by lower-case full path
  int faultAfter = -1;
  int32_t faultStatus = kSuccess;
};

Store& TheStore() {
  static Store store;
  return store;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Join(ComRegistryKey parent, const char* path) {
  const std::string& base = static_cast<OpenKey*>(parent)->path;
  const std::string tail = path != nullptr ? path : "";
  if (base.empty()) return tail;
  if (tail.empty()) return base;
  return base + "\\" + tail;
}

bool Exists(const std::string& path) {
  return path.empty() || TheStore().keys.count(Lower(path)) != 0;
}

// Counts one call against an injected fault; false when this call fails.
bool CallAllowed(int32_t* status) {
  Store& store = TheStore();
  if (store.faultAfter < 0) return true;
  if (store.faultAfter == 0) {
    *status = store.faultStatus;
    return false;
  }
  --store.faultAfter;
  return true;
}

ComRegistryKey NewHandle(const std::string& path) { return new OpenKey{path}; }

}  // namespace

ComRegistryKey ClassesRoot() {
  static OpenKey root;
  return &root;
}

int32_t CreateRegistryKey(ComRegistryKey parent, const char* path, ComRegistryKey* key) {
  int32_t status = kSuccess;
  if (!CallAllowed(&status)) return status;
  const std::string full = Join(parent, path);
  if (!Exists(static_cast<OpenKey*>(parent)->path)) return kKeyDeleted;
  for (size_t end = 0; end != std::string::npos;) {
    end = full.find('\\', end + 1);
    const std::string prefix = full.substr(0, end);
    if (!Exists(prefix)) TheStore().keys[Lower(prefix)].path = prefix;
  }
  *key = NewHandle(full);
  return kSuccess;
}

int32_t OpenRegistryKey(ComRegistryKey parent, const char* path, ComRegistryKey* key) {
  int32_t status = kSuccess;
  if (!CallAllowed(&status)) return status;
  const std::string full = Join(parent, path);
  if (!Exists(full)) return kFileNotFound;
  *key = NewHandle(full);
  return kSuccess;
}

int32_t SetRegistryDefaultText(ComRegistryKey key, const char* text) {
  int32_t status = kSuccess;
  if (!CallAllowed(&status)) return status;
  const std::string& path = static_cast<OpenKey*>(key)->path;
  if (!Exists(path)) return kKeyDeleted;
  RegistryEntry& entry = TheStore().keys[Lower(path)];
  entry.hasDefault = true;
  entry.defaultText = text;
  return kSuccess;
}

int32_t DeleteRegistryKey(ComRegistryKey parent, const char* path) {
  int32_t status = kSuccess;
  if (!CallAllowed(&status)) return status;
  const std::string full = Lower(Join(parent, path));
  auto& keys = TheStore().keys;
  const auto found = keys.find(full);
  if (full.empty() || found == keys.end()) return kFileNotFound;
  const std::string below = full + "\\";
  const auto child = keys.lower_bound(below);
  if (child != keys.end() && child->first.compare(0, below.size(), below) == 0) {
    return kAccessDenied;
  }
  keys.erase(found);
  return kSuccess;
}

void CloseRegistryKey(ComRegistryKey key) {
  if (key != ClassesRoot()) delete static_cast<OpenKey*>(key);
}

std::vector<RegistryEntry> RegistryEntries() {
  std::vector<RegistryEntry> entries;
  for (const auto& [lower, entry] : TheStore().keys) entries.push_back(entry);
  return entries;
}

void ClearRegistry() {
  Store& store = TheStore();
  store.keys.clear();
  store.faultAfter = -1;
}

void InjectRegistryFault(int callsBefore, int32_t status) {
  TheStore().faultAfter = callsBefore;
  TheStore().faultStatus = status;
}

}  // namespace klyra::platform
