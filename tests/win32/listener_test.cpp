// A progress listener implemented in C inside wine: the DLL must call its
// one slot with the thiscall convention at each stage, stop where it answers
// 0, and forget it when slot 8 is given null.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/operation_fixture.h"
#include "wine_session.h"
#include "wine_signal.h"

namespace klyra::test {
namespace {

const std::string kOneSong = Envelope(
    "0", "<RESULTLIST><SONG><TIT2>Heard</TIT2><SONGIDWCS>5-5</SONGIDWCS></SONG></RESULTLIST>");

struct ListenerCase {
  const char* name;
  const char* result;
  std::vector<std::string> stages;  // any of these; stage 4 is asked only if a receive timed out
  const char* error;
};

// In the order the host runs them (group_listener.c).
const std::vector<ListenerCase> kCases = {
    {"goes-on", "0", {"1,2,3,5", "1,2,3,4,5"}, ""},
    {"stop-at-1", "11", {"1"}, ""},
    {"stop-at-2", "11", {"1,2"}, ""},
    {"stop-at-3", "11", {"1,2,3"}, ""},
    {"stop-at-5", "11", {"1,2,3,5", "1,2,3,4,5"}, ""},
    {"stop-at-4", "10", {"1,2,3,4"}, "timeout"},
    {"default", "0", {""}, "timeout"},
    {"song-stop-at-1", "11", {"1"}, ""},
};

class WineListener : public WineSessionTest {};

TEST_F(WineListener, CListenerIsAskedAndStopsEachStage) {
  // Connections: goes-on, stop-at-3 (connects, sends nothing), stop-at-5,
  // stop-at-4 (the server stays silent), default.
  StartServer({Script().Send(Ok(kOneSong)), Script(), Script().Send(Ok(kOneSong)),
               Script().StaySilent(), Script().Send(Ok(kOneSong))});
  const HostOutput output = RunSession("listener");

  for (const ListenerCase& c : kCases) {
    const std::string prefix = std::string(c.name) + ".";
    ExpectValues(output, {{prefix + "result", c.result}, {prefix + "error", c.error}});
    const std::string stages = ValueOf(output, prefix + "stages");
    EXPECT_NE(std::find(c.stages.begin(), c.stages.end(), stages), c.stages.end())
        << c.name << " asked stages " << stages;
  }
  const std::string full =
      Post(BuildKlyraRequest(kBuiltInIdentity, kWineClientId, 1, 0, 0,
                             View(FingerprintOf(WineSamples(0, 2 * KLYRA_TEST_RATE)))));
  EXPECT_EQ(server_->Requests(5), (std::vector<std::string>{full, "", full, full, full}));
  EXPECT_EQ(server_->Connections(), 5u);
  // The DLL was also called at each stack alignment a host may give it.
  for (const char* name :
       {"stack-offset-0", "stack-offset-4", "stack-offset-8", "stack-offset-12"}) {
    EXPECT_NE(std::find(output.passed.begin(), output.passed.end(), name), output.passed.end())
        << name;
  }
}

}  // namespace
}  // namespace klyra::test
