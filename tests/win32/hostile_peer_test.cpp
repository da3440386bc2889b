// Answers that attack their host, identified by a C host in wine: the DLL
// refuses a deeply nested answer on the main thread and on a thread of
// 64 KiB of stack (CreateThread), still parses the deepest answer the
// bounds admit there, refuses 200000 attributes, and gives up a trickling
// server when the host's listener stops at stage 4.
#include <gtest/gtest.h>

#include "support/hostile_answers.h"
#include "support/operation_fixture.h"
#include "wine_session.h"

namespace klyra::test {
namespace {

class WineHostilePeer : public WineSessionTest {};

TEST_F(WineHostilePeer, DeepWideAndTrickledAnswers) {
  const std::string deep = DeepAnswer();
  const std::string attributes = ElementWithAttributes("QELVOSDK", 200000);
  // Connections in the order of group_hostile.c.
  StartServer({Script().Send(Ok(deep)), Script().Send(Ok(deep)),
               Script().Send(Ok(SongNestedIn(27))), Script().Send(Ok(attributes)),
               Script().Trickle(Ok(Envelope("0", Repeat(" ", 40))), 50)});
  const HostOutput output = RunSession("hostile");

  const std::string tooDeep = "parse error in IdentifyAudioInternal:answer of " +
                              std::to_string(deep.size()) +
                              " bytes nests elements deeper than 32 levels";
  ExpectValues(output,
               {{"deep.result", "5"},
                {"deep.error", tooDeep},
                {"deep-small-stack.result", "5"},
                {"deep-small-stack.error", tooDeep},
                {"deepest-small-stack.result", "0"},
                {"deepest-small-stack.title", "deep"},
                {"attributes.result", "5"},
                {"attributes.error", "parse error in IdentifyAudioInternal:answer of " +
                                         std::to_string(attributes.size()) +
                                         " bytes holds more than 64 attributes in one element"},
                {"trickle.result", "10"},
                {"trickle.error", "timeout"}});
  EXPECT_EQ(server_->Connections(), 5u);
}

}  // namespace
}  // namespace klyra::test
