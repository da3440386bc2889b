// The registry calls of COM registration, under HKEY_CLASSES_ROOT. In: key
// paths as 8-bit texts with '\' between names, and open keys from these
// functions (close every key they open or create). Out: the registry's own
// status, 0 on success, else a system error code (2 not found, 5 denied).
// Where there is no registry, an in-memory HKEY_CLASSES_ROOT stands for it,
// which tests read and steer; it is not synchronised (one thread at a time).
#pragma once

#include <cstdint>
#if !defined(_WIN32)
#include <string>
#include <vector>
#endif

namespace klyra::platform {

using ComRegistryKey = void*;  // an open key (HKEY on Windows)

// HKEY_CLASSES_ROOT; always open, never closed.
ComRegistryKey ClassesRoot();
// Creates path below parent with every missing key on the way, or opens it.
int32_t CreateRegistryKey(ComRegistryKey parent, const char* path, ComRegistryKey* key);
int32_t OpenRegistryKey(ComRegistryKey parent, const char* path, ComRegistryKey* key);
// Sets the key's default value (no value name) to text as REG_SZ, terminator
// included.
int32_t SetRegistryDefaultText(ComRegistryKey key, const char* text);
// Deletes path below parent; a key that still has subkeys is not deleted.
int32_t DeleteRegistryKey(ComRegistryKey parent, const char* path);
void CloseRegistryKey(ComRegistryKey key);

#if !defined(_WIN32)
// The in-memory registry's entries come out by path (in the spelling of their
// creation, '\' between names), sorted case-insensitively.
struct RegistryEntry {
  std::string path;
  bool hasDefault = false;  // whether the key's default value is set
  std::string defaultText;  // REG_SZ text without its terminator
};

std::vector<RegistryEntry> RegistryEntries();
// Removes every key and any fault.
void ClearRegistry();
// After callsBefore more create, open, set or delete calls, every further
// one fails with status and changes nothing; a negative callsBefore ends it.
void InjectRegistryFault(int callsBefore, int32_t status);
#endif

}  // namespace klyra::platform
