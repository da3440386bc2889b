// The in-memory HKEY_CLASSES_ROOT that stands for the registry on platforms
// without one, as tests read and steer it. Entries come out by path (in the
// spelling of their creation, '\' between names), sorted case-insensitively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klyra::platform {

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

}  // namespace klyra::platform
