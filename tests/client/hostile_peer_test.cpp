// Whole operations against a server that attacks the client: answers nested
// deep enough to overflow the parser's stack, answers of many attributes,
// answers trickled a byte at a time, and small thread stacks.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>
#include <string>

#include "net/deadline_listener.h"
#include "support/hostile_answers.h"
#include "support/operation_fixture.h"

namespace klyra::test {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kDeepAnswer = DeepAnswer();

// 200000 attributes in one element, about 2 MB.
std::string ManyAttributes() { return ElementWithAttributes("QELVOSDK", 200000); }

// Runs body on a thread with a stack of the given size.
void OnSmallStack(size_t stackBytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

constexpr size_t kSmallStack = 64 * 1024;

class HostilePeerTest : public OperationTest {
 protected:
  int32_t Identify() {
    return client_->IdentifyAudio(audio.data(), static_cast<int32_t>(audio.size()), 8000, 0, 0, 1);
  }
  std::vector<int16_t> audio = Tone(1.0, 8000);
};

TEST_F(HostilePeerTest, AnswersBeyondTheMarkupBoundsAreUnparsable) {
  const std::string attributes = ManyAttributes();
  const std::string nodes = Envelope("0", Repeat("<a/>", 70000));
  const struct {
    const char* name;
    std::string body;
    std::string problem;
  } cases[] = {
      {"deep", kDeepAnswer, "nests elements deeper than 32 levels"},
      {"attributes", attributes, "holds more than 64 attributes in one element"},
      {"nodes", nodes, "holds more than 65536 markup nodes"},
  };
  for (const auto& c : cases) {
    const std::string size = std::to_string(c.body.size());
    StartService({Script().Send(Ok(c.body)), Script().Send(Ok(c.body))});
    const auto start = Clock::now();
    EXPECT_EQ(client_->Ping(), 5) << c.name;
    EXPECT_EQ(client_->GetErrorMessage(),
              "parse error in Ping:answer of " + size + " bytes " + c.problem)
        << c.name;
    EXPECT_EQ(Identify(), 5) << c.name;
    EXPECT_EQ(client_->GetErrorMessage(),
              "parse error in IdentifyAudioInternal:answer of " + size + " bytes " + c.problem)
        << c.name;
    // The parser alone spent 89 s on the attributes.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << c.name;
  }
}

TEST_F(HostilePeerTest, DeepAnswersOnASmallThreadStack) {
  StartService({Script().Send(Ok(kDeepAnswer)), Script().Send(Ok(SongNestedIn(27)))});
  int32_t deep = -1;
  int32_t deepest = -1;
  OnSmallStack(kSmallStack, [&] {
    deep = Identify();
    deepest = Identify();
  });
  EXPECT_EQ(deep, 5);
  // The deepest answer the bounds admit still parses there.
  EXPECT_EQ(deepest, 0);
  ASSERT_EQ(client_->GetResultCount(), 1);
  EXPECT_STREQ(client_->GetResult(0)->GetTitle(), "deep");
}

TEST_F(HostilePeerTest, TricklingServerIsGivenUpWhenTheListenerStops) {
  // One byte every 50 ms never trips the 100 ms receive time-out; the whole
  // answer would take about 5 s.
  const std::string answer = Ok(Envelope("0", Repeat(" ", 40)));
  StartService({Script().Trickle(answer, 50)});
  DeadlineListener listener(500);
  client_->SetListener(&listener);
  const auto start = Clock::now();
  EXPECT_EQ(Identify(), 10);
  const auto elapsed = Clock::now() - start;
  EXPECT_STREQ(client_->GetErrorMessage(), "timeout");
  EXPECT_GE(elapsed, std::chrono::milliseconds(500));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
  client_->SetListener(nullptr);
}

}  // namespace
}  // namespace klyra::test
