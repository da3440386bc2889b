/*
 * Reads one registry value through an in-memory registry and checks the text, or the default when
 * the key, the value or its data cannot be had. Each case fills the registry, which is then
 * installed in place of the system's for the length of the read. One further test runs with
 * nothing installed, on systems that have no registry.
 */
#include "identity/registry_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "support/memory_registry.h"

namespace klyra {
namespace {

using platform::RegistryRoot;
using test::MemoryRegistry;

struct ReadCase {
  const char* name;
  std::function<void(MemoryRegistry&)> setup;
  std::string expected;  // with defaultText "fallback"
};
// GoogleTest finds this by argument lookup and shows the case's name in failure messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class RegistryTextTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RegistryTextTest, ReadsValueAsTextOrDefault) {
  MemoryRegistry registry;
  GetParam().setup(registry);
  // Declared after registry, so it is destroyed first and the replacement ends before the registry
  // it refers to is gone.
  test::ScopedRegistry installed(registry);
  EXPECT_EQ(
      ReadRegistryText(RegistryRoot::kCurrentUser, "Identities", "Default User ID", "fallback"),
      GetParam().expected);
  // Every key that was opened is closed again, whatever the outcome.
  EXPECT_EQ(registry.OpenKeyCount(), 0);
}

// Stores the bytes just as given. A case that wants a terminating zero has to include it.
void Set(MemoryRegistry& registry, const std::string& bytes) {
  registry.SetValue(RegistryRoot::kCurrentUser, "Identities", "Default User ID", bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RegistryTextTest,
    ::testing::Values(
        ReadCase{"NoKey", [](MemoryRegistry&) {}, "fallback"},
        ReadCase{"NoValue",
                 [](MemoryRegistry& r) { r.AddKey(RegistryRoot::kCurrentUser, "Identities"); },
                 "fallback"},
        ReadCase{"OtherRoot",
                 [](MemoryRegistry& r) {
                   // The right path and value name under another root must not be found.
                   r.SetValue(RegistryRoot::kUsers, "Identities", "Default User ID", "x");
                 },
                 "fallback"},
        ReadCase{"DataQueryFails",
                 [](MemoryRegistry& r) {
                   // The explicit length keeps the zero byte, which the constructor from a plain
                   // literal would drop. The value is present and well formed, so only the failing
                   // query can lead to the default.
                   Set(r, std::string("abc\0", 4));
                   r.FailDataQueries();
                 },
                 "fallback"},
        ReadCase{"Terminated", [](MemoryRegistry& r) { Set(r, std::string("{a-b}\0", 6)); },
                 "{a-b}"},
        ReadCase{"NoZeroByte", [](MemoryRegistry& r) { Set(r, "abc"); }, "abc"},
        ReadCase{"StopsAtFirstZero", [](MemoryRegistry& r) { Set(r, std::string("ab\0cd", 5)); },
                 "ab"},
        ReadCase{"EmptyDataIsEmptyText", [](MemoryRegistry& r) { Set(r, ""); }, ""},
        ReadCase{"KeyPathIgnoresCase",
                 [](MemoryRegistry& r) {
                   r.SetValue(RegistryRoot::kCurrentUser, "IDENTITIES", "Default User ID", "v");
                 },
                 "v"},
        ReadCase{"LongValue", [](MemoryRegistry& r) { Set(r, std::string(5000, 'z')); },
                 std::string(5000, 'z')}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
TEST(RegistryTextTest, SystemWithoutRegistryGivesDefault) {
  EXPECT_EQ(
      ReadRegistryText(RegistryRoot::kUsers, ".DEFAULT\\Identities", "Default User ID", "fallback"),
      "fallback");
}
#endif

}  // namespace
}  // namespace klyra
