// An in-memory registry for tests: keys under HKEY_USERS and HKEY_CURRENT_USER
// with raw value bytes, an ordered list of HKEY_USERS subkeys, and a log of the
// keys opened. Installed as the library's registry while a ScopedRegistry lives.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace klyra::test {

class MemoryRegistry : public platform::RegistrySource {
 public:
  // Creates the key root\path (paths match without regard to letter case).
  void AddKey(platform::RegistryRoot root, const std::string& path);
  // Stores bytes exactly as given (no terminator added); creates the key.
  void SetValue(platform::RegistryRoot root, const std::string& path, const std::string& name,
                const std::string& bytes);
  // A name listed by the HKEY_USERS enumeration, in the order of the calls.
  void AddUserSubkey(const std::string& name) { subkeys_.push_back(name); }
  // Makes every data query fail after its size query succeeded.
  void FailDataQueries() { failDataQueries_ = true; }

  // "users\<path>" or "current\<path>" for every OpenKey call, in order.
  const std::vector<std::string>& Opened() const { return opened_; }
  int OpenKeyCount() const { return openCount_; }

  int32_t OpenKey(platform::RegistryRoot root, const char* path,
                  platform::RegistryKey* key) override;
  int32_t QueryValue(platform::RegistryKey key, const char* name, uint8_t* data,
                     uint32_t* size) override;
  void CloseKey(platform::RegistryKey key) override;
  int32_t EnumUserSubkey(uint32_t index, char* name, uint32_t* length) override;

 private:
  using Values = std::map<std::string, std::string>;
  static std::string KeyName(platform::RegistryRoot root, const std::string& path);

  std::map<std::string, Values> keys_;
  std::vector<std::string> subkeys_;
  std::vector<std::string> opened_;
  int openCount_ = 0;
  bool failDataQueries_ = false;
};

// Installs registry as the library's registry source for its own lifetime.
class ScopedRegistry {
 public:
  explicit ScopedRegistry(platform::RegistrySource& registry) {
    platform::SetRegistryForTesting(&registry);
  }
  ~ScopedRegistry() { platform::SetRegistryForTesting(nullptr); }
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;
};

}  // namespace klyra::test
