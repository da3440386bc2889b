// Answers parsed on several threads at once, as hosts that identify on
// several threads do. Run under ThreadSanitizer by `make test-thread`.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "protocol/answer_document.h"

namespace klyra {
namespace {

// Empty elements and texts make the parser assign empty strings, which all
// share one representation.
std::string Answer(int song) {
  return "<QELVOSDK><RESULT><RESULTCODE><CODE>0</CODE><TEXT></TEXT></RESULTCODE><RESULTLIST>"
         "<SONG><TIT2>title " +
         std::to_string(song) +
         "</TIT2><TPE1/><TCON></TCON><ISRC> </ISRC></SONG></RESULTLIST></RESULT></QELVOSDK>";
}

TEST(ConcurrentParsingTest, AnswersParseOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  std::atomic<int> wrong{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Start together, so that the parsers overlap.
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round) {
        const int song = t * kRounds + round;
        AnswerDocument document;
        ErrorText error;
        const auto root = document.Parse(Answer(song), SyntaxErrorWord::kParser, error);
        if (!root) {
          ++wrong;
          continue;
        }
        const AnswerEnvelope envelope = ReadEnvelope(*root);
        const auto songs = envelope.result.Required("RESULTLIST").Children("SONG");
        const char* title = songs.size() == 1 ? songs[0].FieldText("TIT2") : nullptr;
        if (envelope.code != 0 || title == nullptr || title != "title " + std::to_string(song) ||
            songs[0].FieldText("TPE1") != nullptr) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace klyra
