#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SDKKlyraCom.h"
#include "platform/com_registry.h"

namespace klyra::platform {
namespace {

const std::string kClassKey = "CLSID\\{2A9C4E71-6D3B-4F85-B2A6-7E1C9D0F3B48}";
const std::string kServerKey = kClassKey + "\\InprocServer32";

// The entries as "path" or "path=default text", in order.
std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (const RegistryEntry& entry : RegistryEntries()) {
    keys.push_back(entry.hasDefault ? entry.path + "=" + entry.defaultText : entry.path);
  }
  return keys;
}

class RegistrationTest : public ::testing::Test {
 protected:
  // HKEY_CLASSES_ROOT as a system has it: CLSID exists, with another class.
  void SetUp() override {
    ClearRegistry();
    for (const char* path : {"CLSID", "CLSID\\{00000000-0000-0000-0000-00000000ABCD}"}) {
      ComRegistryKey key = nullptr;
      ASSERT_EQ(CreateRegistryKey(ClassesRoot(), path, &key), 0);
      CloseRegistryKey(key);
    }
    before_ = Keys();
  }
  void TearDown() override { ClearRegistry(); }

  std::vector<std::string> before_;
};

TEST_F(RegistrationTest, WritesExactlyTheTwoKeysAndTheValue) {
  ASSERT_EQ(DllRegisterServer(), KLYRA_S_OK);
  std::vector<std::string> expected = before_;
  expected.push_back(kClassKey);
  expected.push_back(kServerKey + "=SDKKlyra.dll");
  EXPECT_EQ(Keys(), expected);
  ASSERT_EQ(DllRegisterServer(), KLYRA_S_OK);  // idempotent
  EXPECT_EQ(Keys(), expected);
}

TEST_F(RegistrationTest, UnregisteringRemovesBothKeysAndKeepsClsid) {
  ASSERT_EQ(DllRegisterServer(), KLYRA_S_OK);
  EXPECT_EQ(DllUnregisterServer(), KLYRA_S_OK);
  EXPECT_EQ(Keys(), before_);
}

TEST_F(RegistrationTest, UnregisteringWithoutRegistrationFailsAndChangesNothing) {
  // The first delete finds no InprocServer32 key: ERROR_FILE_NOT_FOUND (2).
  EXPECT_EQ(DllUnregisterServer(), static_cast<KlyraHResult>(0x80070002));
  EXPECT_EQ(Keys(), before_);
  ASSERT_EQ(DllRegisterServer(), KLYRA_S_OK);
  ASSERT_EQ(DllUnregisterServer(), KLYRA_S_OK);
  EXPECT_EQ(DllUnregisterServer(), static_cast<KlyraHResult>(0x80070002));
  EXPECT_EQ(Keys(), before_);
}

TEST_F(RegistrationTest, AFailingCallEndsTheOperationAndKeepsWhatWasMade) {
  struct Case {
    int callsBefore;  // registry calls that succeed before the failing one
    std::vector<std::string> added;
  };
  const Case cases[] = {
      {0, {}},                       // no right to write HKEY_CLASSES_ROOT
      {1, {kClassKey}},              // the second create fails
      {2, {kClassKey, kServerKey}},  // setting the value fails
  };
  for (const Case& c : cases) {
    SetUp();
    InjectRegistryFault(c.callsBefore, 5);
    EXPECT_EQ(DllRegisterServer(), static_cast<KlyraHResult>(0x80070005)) << c.callsBefore;
    InjectRegistryFault(-1, 0);
    std::vector<std::string> expected = before_;
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(Keys(), expected) << c.callsBefore;
  }
  SetUp();
  ASSERT_EQ(DllRegisterServer(), KLYRA_S_OK);
  InjectRegistryFault(2, 5);  // open and the first delete pass, the second fails
  EXPECT_EQ(DllUnregisterServer(), static_cast<KlyraHResult>(0x80070005));
  InjectRegistryFault(-1, 0);
  std::vector<std::string> expected = before_;
  expected.push_back(kClassKey);
  EXPECT_EQ(Keys(), expected);
}

TEST_F(RegistrationTest, KeysAreMatchedWithoutRegardToCase) {
  ComRegistryKey key = nullptr;
  ASSERT_EQ(CreateRegistryKey(ClassesRoot(), "clsid\\{2a9c4e71-6d3b-4f85-b2a6-7e1c9d0f3b48}", &key),
            0);
  CloseRegistryKey(key);
  ASSERT_EQ(DllRegisterServer(), KLYRA_S_OK);
  EXPECT_EQ(RegistryEntries().size(), before_.size() + 2);
  ASSERT_EQ(DllUnregisterServer(), KLYRA_S_OK);
  EXPECT_EQ(Keys(), before_);
}

}  // namespace
}  // namespace klyra::platform
