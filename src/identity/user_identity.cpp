#include "identity/user_identity.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/process_values.h"
#include "identity/registry_text.h"

namespace klyra {
namespace {

using platform::RegistryRoot;

constexpr const char* kValueName = "Default User ID";
constexpr const char* kPerUserPrefix = "S-1-5-21";
constexpr const char* kBuiltInIdentity = "{00112233-4455-6677-8899-AABBCCDDEEFF}";
constexpr const char* kPrefix = "11";  // 17 in hexadecimal
// The override replaces up to ten characters from position 24: the last ten
// of a 34-character identity ("11" and a GUID's 32 digits).
constexpr size_t kOverrideOffset = 24;
constexpr size_t kOverrideLength = 10;

// Characters of text before its zero byte, reading at most limit of them.
size_t BoundedLength(const char* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return length;
}

// The first subkey of HKEY_USERS whose name begins with "S-1-5-21" and holds
// no "Classes"; only that one subkey is read, found or not.
std::string ReadPerUserValue() {
  platform::RegistrySource& registry = platform::Registry();
  char name[platform::kRegistryKeyNameSize];
  for (uint32_t index = 0;; ++index) {
    uint32_t length = platform::kRegistryKeyNameSize;
    if (registry.EnumUserSubkey(index, name, &length) != platform::kRegistrySuccess) {
      return std::string();
    }
    const std::string subkey(name, BoundedLength(name, std::min<size_t>(length, sizeof name - 1)));
    if (subkey.compare(0, std::strlen(kPerUserPrefix), kPerUserPrefix) == 0 &&
        subkey.find("Classes") == std::string::npos) {
      return ReadRegistryText(RegistryRoot::kUsers, (subkey + "\\Identities").c_str(), kValueName,
                              "");
    }
  }
}

std::string ReadIdentitySource() {
  std::string value =
      ReadRegistryText(RegistryRoot::kUsers, ".DEFAULT\\Identities", kValueName, "");
  if (value.empty()) value = ReadPerUserValue();
  if (value.empty())
    value = ReadRegistryText(RegistryRoot::kCurrentUser, "Identities", kValueName, "");
  if (value.empty()) value = kBuiltInIdentity;
  return value;
}

void RemoveAll(std::string& text, char c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

}  // namespace

void BuildUserIdentity(char* buffer) {
  std::string identity = ReadIdentitySource();
  RemoveAll(identity, '-');
  RemoveAll(identity, '{');
  RemoveAll(identity, '}');
  identity.insert(0, kPrefix);

  // A long registry value is cut to what the buffer holds.
  const size_t length = std::min(identity.size(), kUserIdentitySize - 1);
  std::memcpy(buffer, identity.data(), length);
  buffer[length] = '\0';

  // The override only replaces characters the identity has: a short override
  // contributes its own characters, and the terminator never moves.
  const char* overrideText = UserIdOverride();
  if (overrideText == nullptr || length <= kOverrideOffset) return;
  const size_t count =
      std::min(BoundedLength(overrideText, kOverrideLength), length - kOverrideOffset);
  std::memcpy(buffer + kOverrideOffset, overrideText, count);
}

}  // namespace klyra
