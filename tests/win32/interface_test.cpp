// The DLL's binary interface as a plain C host sees it under wine: exports by
// name and ordinal, the factory, every client slot that needs no server,
// reference counts and the settings function.
#include <gtest/gtest.h>

#include <algorithm>

#include "host_output.h"

namespace klyra::test {
namespace {

TEST(WineInterface, RawSlotsOfAFreshClient) {
  const HostOutput output =
      RunGroup(SharedWinePrefix(), "interface", {KLYRA_WITH_COM ? "with-com" : "without-com"});
  // Spot checks that the table-driven cases ran, not only that none failed.
  for (const char* name :
       {"export.DllFactory2@1", "export.KlyraSetServiceSettings@6", "client.fresh.GetVersion",
        "client.after-setters.GetResultCount", "refcount.create-release-cycles",
        "settings.host-128-refused", "module.unloaded", "module.reloaded-version"}) {
    EXPECT_NE(std::find(output.passed.begin(), output.passed.end(), name), output.passed.end())
        << name;
  }
}

}  // namespace
}  // namespace klyra::test
