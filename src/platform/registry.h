// Read-only access to registry values: open a key under HKEY_USERS or
// HKEY_CURRENT_USER for querying, ask a value's size and data, close the key,
// and list the subkeys of HKEY_USERS. Statuses are the registry's own codes
// (0 success). Key handles are opaque and valid until CloseKey.
#pragma once

#include <cstdint>

namespace klyra::platform {

enum class RegistryRoot { kUsers, kCurrentUser };

using RegistryKey = void*;

constexpr int32_t kRegistrySuccess = 0;
constexpr int32_t kRegistryNotFound = 2;    // no such key or value
constexpr int32_t kRegistryMoreData = 234;  // the caller's buffer is too small
constexpr int32_t kRegistryNoMoreItems = 259;
// Room for a subkey name, terminator included (names have at most 255 characters).
constexpr uint32_t kRegistryKeyNameSize = 256;

class RegistrySource {
 public:
  virtual ~RegistrySource() = default;

  // Opens root\path for querying values; on success sets *key.
  virtual int32_t OpenKey(RegistryRoot root, const char* path, RegistryKey* key) = 0;

  // Reads the data of the value name of an open key. With data null, only
  // sets *size to the data's size in bytes (status 0 or kRegistryMoreData).
  // Otherwise *size is the room at data on entry and the data's size on return.
  virtual int32_t QueryValue(RegistryKey key, const char* name, uint8_t* data, uint32_t* size) = 0;

  virtual void CloseKey(RegistryKey key) = 0;

  // The name of the index-th subkey of HKEY_USERS, zero-terminated, into name
  // (room: *length characters on entry, the name's length on return).
  // kRegistryNoMoreItems (or another non-zero status) past the last one.
  virtual int32_t EnumUserSubkey(uint32_t index, char* name, uint32_t* length) = 0;
};

// The operating system's registry. Without one every call fails, which makes
// every value read absent.
RegistrySource& SystemRegistry();

// The source that registry readers use: the system's, or the one installed
// with SetRegistryForTesting.
RegistrySource& Registry();

// Test seam, not exported: source must outlive its installation; null brings
// back the system's registry.
void SetRegistryForTesting(RegistrySource* source);

}  // namespace klyra::platform
