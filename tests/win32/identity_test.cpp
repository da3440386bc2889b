// The user identity as the DLL reads it from the Windows registry inside
// wine: values written with wine reg into the suite's identity prefix, one
// identification per case, the identity checked in the request sent.
#include <gtest/gtest.h>

#include "support/operation_fixture.h"
#include "wine_session.h"
#include "wine_signal.h"

namespace klyra::test {
namespace {

// Wine's HKEY_USERS lists its subkeys sorted: .Default, then the user's own
// S-1-5-21-0-0-0-1000, which is HKEY_CURRENT_USER. A key whose name sorts
// before it can stand for an earlier per-user subkey.
constexpr const char* kDefaultProfile = "HKU\\.DEFAULT\\Identities";
constexpr const char* kCurrentUser = "HKCU\\Identities";
constexpr const char* kClassesSubkey = "HKU\\S-1-5-21-0-0-0-0_Classes";
constexpr const char* kLaterUser = "HKU\\S-1-5-21-1-2-3";

struct RegistryValue {
  std::string key;
  const char* type;
  const char* data;
};

struct IdentityCase {
  const char* name;
  std::vector<RegistryValue> values;
  const char* override;  // null: none
  const char* identity;
};

const std::vector<IdentityCase> kCases = {
    {"no value anywhere: the built-in identity", {}, nullptr, kBuiltInIdentity},
    {"current user",
     {{kCurrentUser, "REG_SZ", "{A1B2C3D4-0000-1111-2222-333344445555}"}},
     nullptr,
     "11A1B2C3D4000011112222333344445555"},
    {"the default profile wins",
     {{kDefaultProfile, "REG_SZ", "{DEFA-ULT}"}, {kCurrentUser, "REG_SZ", "{current}"}},
     nullptr,
     "11DEFAULT"},
    {"a subkey with Classes in its name is skipped",
     {{std::string(kClassesSubkey) + "\\Identities", "REG_SZ", "{classes}"},
      {kCurrentUser, "REG_SZ", "{cu-value}"}},
     nullptr,
     "11cuvalue"},
    {"only the first per-user subkey is read",
     {{std::string(kLaterUser) + "\\Identities", "REG_SZ", "{later}"}},
     nullptr,
     kBuiltInIdentity},
    {"an empty value passes on to the next source",
     {{kDefaultProfile, "REG_SZ", ""}, {kCurrentUser, "REG_SZ", "{next}"}},
     nullptr,
     "11next"},
    {"the value's type is not checked",
     {{kCurrentUser, "REG_BINARY", "61622d63"}},  // the bytes of "ab-c"
     nullptr,
     "11abc"},
    {"the override replaces ten characters from position 24",
     {},
     "OVERRIDE12XYZ",
     "1100112233445566778899AAOVERRIDE12"},
    {"a long value is cut to 63 characters",
     {{kCurrentUser, "REG_SZ",
       "0123456789012345678901234567890123456789012345678901234567890123456789"}},
     nullptr,
     "110123456789012345678901234567890123456789012345678901234567890"},
};

class WineIdentity : public WineSessionTest {
 protected:
  void Reg(const std::vector<std::string>& words, bool mustSucceed) {
    std::vector<std::string> command{"wine", "reg"};
    command.insert(command.end(), words.begin(), words.end());
    const WineRun run = RunInPrefix(IdentityWinePrefix(), command);
    if (mustSucceed) {
      EXPECT_EQ(run.exitCode, 0) << "wine reg " << words[0] << ": " << run.output;
    }
  }
  void ResetRegistry() {
    for (const char* key : {kDefaultProfile, kCurrentUser, kClassesSubkey, kLaterUser}) {
      Reg({"delete", key, "/f"}, false);
    }
  }
};

TEST_F(WineIdentity, RegistrySourcesAndOverride) {
  const std::vector<uint8_t> fingerprint = FingerprintOf(WineSamples(0, KLYRA_TEST_RATE));
  for (const IdentityCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetRegistry();
    for (const RegistryValue& value : c.values) {
      Reg({"add", value.key, "/v", "Default User ID", "/t", value.type, "/d", value.data, "/f"},
          true);
    }
    StartServer({Script().Send(Ok(Envelope("0", "<RESULTLIST/>")))});
    std::vector<std::string> extra;
    if (c.override != nullptr) extra.push_back(c.override);
    const HostOutput output = RunSession("identity", extra, IdentityWinePrefix());
    ExpectValues(output, {{"identity.result", "0"}});
    EXPECT_EQ(server_->Requests(1), (std::vector<std::string>{Post(BuildKlyraRequest(
                                        c.identity, kWineClientId, 1, 0, 0, View(fingerprint)))}));
  }
  ResetRegistry();
}

}  // namespace
}  // namespace klyra::test
