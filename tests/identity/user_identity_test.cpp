/*
 * Builds the user identity from a faked registry and checks the resulting text. The identity is
 * "11" followed by a registry value without its braces and dashes, or a built-in text when no
 * source has a value. The sources are tried in a fixed order: the default profile, the first
 * matching per-user subkey, then the current user. An override set for the whole process then
 * replaces up to ten characters from position 24 on, without making the text longer.
 */
#include "identity/user_identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/process_values.h"
#include "support/memory_registry.h"

namespace klyra {
namespace {

using platform::RegistryRoot;
using test::MemoryRegistry;

const char* const kValue = "Default User ID";
const std::string kBuiltIn = "1100112233445566778899AABBCCDDEEFF";

// Adds the terminating zero to the stored data. Cases that need data without one call SetValue
// directly.
void Terminated(MemoryRegistry& r, RegistryRoot root, const std::string& path,
                const std::string& text) {
  r.SetValue(root, path, kValue, text + std::string(1, '\0'));
}
void Default(MemoryRegistry& r, const std::string& text) {
  Terminated(r, RegistryRoot::kUsers, ".DEFAULT\\Identities", text);
}
void PerUser(MemoryRegistry& r, const std::string& subkey, const std::string& text) {
  Terminated(r, RegistryRoot::kUsers, subkey + "\\Identities", text);
}
void Current(MemoryRegistry& r, const std::string& text) {
  Terminated(r, RegistryRoot::kCurrentUser, "Identities", text);
}

// Builds the identity into a buffer followed by a guard zone and checks that
// nothing past the 64 bytes was written and that the text is terminated.
std::string Build() {
  // The '#' fill shows both faults: a changed guard byte means a write past the end, and a missing
  // zero cannot be hidden by a zeroed buffer.
  std::vector<char> buffer(kUserIdentitySize + 32, '#');
  BuildUserIdentity(buffer.data());
  for (size_t i = kUserIdentitySize; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], '#') << "written past the buffer at " << i;
  }
  // The search stops at the identity's own 64 bytes, and the string is only built once a zero was
  // found there, so a missing terminator fails the test instead of reading on.
  const void* zero = std::memchr(buffer.data(), '\0', kUserIdentitySize);
  EXPECT_NE(zero, nullptr) << "identity not terminated";
  return zero != nullptr ? std::string(buffer.data()) : std::string();
}

class UserIdentityTest : public ::testing::Test {
 protected:
  // The override is shared by the whole process, so it is cleared after each test to keep it out
  // of the next one.
  ~UserIdentityTest() override { SetUserIdOverride(nullptr); }
  MemoryRegistry registry_;
  // Needs registry_ to be declared above it: members are destroyed in reverse order, so the
  // registry is uninstalled before it goes away.
  test::ScopedRegistry installed_{registry_};
};

struct SourceCase {
  const char* name;
  std::function<void(MemoryRegistry&)> setup;
  std::string identity;
  std::vector<std::string> opened;  // keys opened, in order
};
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class IdentitySourceTest : public UserIdentityTest,
                           public ::testing::WithParamInterface<SourceCase> {};

TEST_P(IdentitySourceTest, PicksSourceAndCleansValue) {
  GetParam().setup(registry_);
  EXPECT_EQ(Build(), GetParam().identity);
  // Opened also records attempts on keys that do not exist: the case without any registry values
  // still lists both fixed keys. The list therefore shows which sources were tried and where the
  // search stopped.
  EXPECT_EQ(registry_.Opened(), GetParam().opened);
  EXPECT_EQ(registry_.OpenKeyCount(), 0);
}

const std::string kDefaultKey = "users\\.DEFAULT\\Identities";
const std::string kCurrentKey = "current\\Identities";
const std::string kGuid = "{6A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}";

INSTANTIATE_TEST_SUITE_P(
    Sources, IdentitySourceTest,
    ::testing::Values(
        SourceCase{
            "NoRegistryValues", [](MemoryRegistry&) {}, kBuiltIn, {kDefaultKey, kCurrentKey}},
        SourceCase{"DefaultProfileWins",
                   [](MemoryRegistry& r) {
                     // The other two sources hold values as well, but the single opened key shows
                     // that they are not even looked at.
                     Default(r, kGuid);
                     r.AddUserSubkey("S-1-5-21-1-2-3");
                     PerUser(r, "S-1-5-21-1-2-3", "{per-user}");
                     Current(r, "{current}");
                   },
                   "116A1B2C3D4E5F40718293A4B5C6D7E8F9",
                   {kDefaultKey}},
        SourceCase{"PerUserSubkeySkipsOthersAndClasses",
                   [](MemoryRegistry& r) {
                     // The key exists without the value, which counts as missing, so the search
                     // moves on to the per-user subkeys.
                     r.AddKey(RegistryRoot::kUsers, ".DEFAULT\\Identities");
                     r.AddUserSubkey(".DEFAULT");
                     r.AddUserSubkey("S-1-5-18");
                     // Has the right prefix but ends in _Classes, so it must be passed over even
                     // though it comes before the subkey that is wanted.
                     r.AddUserSubkey("S-1-5-21-9_Classes");
                     r.AddUserSubkey("S-1-5-21-1-2-3");
                     r.AddUserSubkey("S-1-5-21-1-2-3_Classes");
                     PerUser(r, "S-1-5-18", "{system}");
                     PerUser(r, "S-1-5-21-9_Classes", "{classes}");
                     PerUser(r, "S-1-5-21-1-2-3", "{ab-cd}");
                     Current(r, "{current}");
                   },
                   "11abcd",
                   {kDefaultKey, "users\\S-1-5-21-1-2-3\\Identities"}},
        SourceCase{"OnlyFirstPerUserSubkeyIsTried",
                   [](MemoryRegistry& r) {
                     r.AddUserSubkey("S-1-5-21-1");
                     r.AddUserSubkey("S-1-5-21-2");
                     // The first matching subkey has the key but no value. The search then goes to
                     // the current user and does not try S-1-5-21-2, although that one has a
                     // value.
                     r.AddKey(RegistryRoot::kUsers, "S-1-5-21-1\\Identities");
                     PerUser(r, "S-1-5-21-2", "{second}");
                     Current(r, "{cur-rent}");
                   },
                   "11current",
                   {kDefaultKey, "users\\S-1-5-21-1\\Identities", kCurrentKey}},
        SourceCase{"PrefixIsCaseSensitive",
                   [](MemoryRegistry& r) {
                     r.AddUserSubkey("s-1-5-21-1");
                     PerUser(r, "s-1-5-21-1", "{lower}");
                   },
                   kBuiltIn,
                   {kDefaultKey, kCurrentKey}},
        SourceCase{"EmptyValueCountsAsMissing",
                   [](MemoryRegistry& r) {
                     // Two forms of emptiness: no data at all here, and a lone zero byte for the
                     // current user below. Both count as missing.
                     r.SetValue(RegistryRoot::kUsers, ".DEFAULT\\Identities", kValue, "");
                     Current(r, "");
                   },
                   kBuiltIn,
                   {kDefaultKey, kCurrentKey}},
        SourceCase{"ValueOfOnlyBracesAndDashesIsNotMissing",
                   [](MemoryRegistry& r) {
                     // Whether a value is missing is decided before cleaning. "{--}" is not empty,
                     // so it is chosen, and cleaning then leaves nothing after the "11".
                     Default(r, "{--}");
                     Current(r, "{current}");
                   },
                   "11",
                   {kDefaultKey}},
        SourceCase{"KeptWholeAndCaseKept",
                   [](MemoryRegistry& r) { Current(r, "AbC_x.Y"); },
                   "11AbC_x.Y",
                   {kDefaultKey, kCurrentKey}},
        SourceCase{"DashesAndBracesAnywhere",
                   [](MemoryRegistry& r) { Current(r, "}a{-b-}{c"); },
                   "11abc",
                   {kDefaultKey, kCurrentKey}},
        SourceCase{"DataWithoutZeroByte",
                   [](MemoryRegistry& r) {
                     r.SetValue(RegistryRoot::kCurrentUser, "Identities", kValue, "{12-34}");
                   },
                   "111234",
                   {kDefaultKey, kCurrentKey}},
        SourceCase{"LongValueIsCut",
                   [](MemoryRegistry& r) { Current(r, std::string(300, 'q')); },
                   "11" + std::string(61, 'q'),
                   {kDefaultKey, kCurrentKey}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OverrideCase {
  const char* name;
  std::string registryValue;  // empty: built-in identity
  std::string overrideText;
  std::string identity;
};
void PrintTo(const OverrideCase& c, std::ostream* os) { *os << c.name; }

class IdentityOverrideTest : public UserIdentityTest,
                             public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(IdentityOverrideTest, ReplacesPositions24To33) {
  // An empty registryValue leaves the registry untouched, so the override is applied to the
  // built-in identity of 34 characters, whose last ten are positions 24 to 33.
  if (!GetParam().registryValue.empty()) Current(registry_, GetParam().registryValue);
  SetUserIdOverride(GetParam().overrideText.c_str());
  EXPECT_EQ(Build(), GetParam().identity);
}

// Only positions that exist are replaced. An identity of 24 characters has none from 24 on and
// stays as it is, while one of 28 takes just "0123". The long case is first cut to 63 characters,
// which leaves 24 + 10 + 29.
INSTANTIATE_TEST_SUITE_P(
    Overrides, IdentityOverrideTest,
    ::testing::Values(
        OverrideCase{"TenCharacters", "", "0123456789", "1100112233445566778899AA0123456789"},
        OverrideCase{"LongerUsesFirstTen", "", "0123456789XYZ",
                     "1100112233445566778899AA0123456789"},
        OverrideCase{"ShorterUsesOnlyItsOwn", "", "abc", "1100112233445566778899AAabcCDDEEFF"},
        OverrideCase{"EmptyChangesNothing", "", "", kBuiltIn},
        OverrideCase{"IdentityShorterThan24Unchanged", "{short}", "0123456789", "11short"},
        OverrideCase{"Identity24Unchanged", std::string(22, 'k'), "0123456789",
                     "11" + std::string(22, 'k')},
        OverrideCase{"Identity28KeepsItsLength", std::string(26, 'k'), "0123456789",
                     "11" + std::string(22, 'k') + "0123"},
        OverrideCase{"LongIdentityReplacesMiddle", std::string(100, 'k'), "0123456789ABCDEF",
                     "11" + std::string(22, 'k') + "0123456789" + std::string(29, 'k')},
        OverrideCase{"HugeOverride", "", std::string(10000, 'o'),
                     "1100112233445566778899AA" + std::string(10, 'o')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserIdentityTest, OverrideIsReadAfreshForEveryRequest) {
  SetUserIdOverride("0123456789");
  EXPECT_EQ(Build(), "1100112233445566778899AA0123456789");
  // Null removes the override, so the built-in characters return at positions 24 to 33.
  SetUserIdOverride(nullptr);
  EXPECT_EQ(Build(), kBuiltIn);
  // The registry is read again for each build too: a value added after two builds shows up in the
  // third.
  Current(registry_, kGuid);
  EXPECT_EQ(Build(), "116A1B2C3D4E5F40718293A4B5C6D7E8F9");
}

}  // namespace
}  // namespace klyra
