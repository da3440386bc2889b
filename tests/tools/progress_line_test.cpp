/*
 * Feeds a ProgressLine stages by hand and checks its two effects: the proceed flag it hands back
 * and the text it draws. Time comes from a counter the tests advance between calls, so bounds of
 * seconds are checked to the millisecond without sleeping. Timing tests pass no stream; the
 * drawing test uses a memory stream that is read back as a string.
 */
#include "progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace klyra::cli {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class ProgressLineTest : public ::testing::Test {
 protected:
  // The stream is closed before the buffer is freed, because fclose may still write to the buffer
  // that open_memstream leaves to the caller.
  ~ProgressLineTest() override {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  ProgressLine::Clock Clock() {
    return [this] { return steady_clock::time_point(milliseconds(now_)); };
  }
  bool Ask(ProgressLine& line, int32_t stage) {
    // 7 is neither valid answer, so a call that leaves the flag unwritten fails the check below.
    int32_t proceed = 7;
    line.OnProgress(stage, &proceed);
    EXPECT_TRUE(proceed == 0 || proceed == 1);
    return proceed != 0;
  }
  std::string Drawn() {
    // open_memstream brings buffer_ and size_ up to date only on a flush or close.
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

  int64_t now_ = 1000;
  char* buffer_ = nullptr;
  size_t size_ = 0;
  // Must stay declared after buffer_ and size_: their initializers would otherwise run later and
  // overwrite what open_memstream stored.
  std::FILE* stream_ = open_memstream(&buffer_, &size_);
};

TEST_F(ProgressLineTest, StageFourStopsAfterTheBoundFromTheRequest) {
  ProgressLine line(nullptr, milliseconds(2000), Clock());
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_BEGIN));
  now_ += 5000;  // fingerprinting does not count
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_FINGERPRINTED));
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_CONNECTED));
  now_ += 1999;
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_WAITING));
  now_ += 1;
  EXPECT_FALSE(Ask(line, KLYRA_STAGE_WAITING));
  // The bound has passed, yet only the waiting stage is refused: an answer that has arrived still
  // proceeds.
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_ANSWERED));
}

TEST_F(ProgressLineTest, EachOperationWaitsAfresh) {
  ProgressLine line(nullptr, milliseconds(1000), Clock());
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_CONNECTED));
  now_ += 900;
  // Clear ends the first wait; without that, 900 + 5000 ms would exceed the bound at the next
  // stage.
  line.Clear();
  // Without stage 3 (a query's listener may see stage 4 first), the wait
  // starts at the first stage 4.
  now_ += 5000;
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_WAITING));
  now_ += 999;
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_WAITING));
  now_ += 1;
  EXPECT_FALSE(Ask(line, KLYRA_STAGE_WAITING));
}

// Begin counts the redirector queries, which come before stage 1, too.
TEST_F(ProgressLineTest, BoundFromBeginCoversTheWholeCall) {
  ProgressLine line(nullptr, milliseconds(2000), Clock());
  line.Begin();
  now_ += 1500;
  // Later stages do not restart a count begun by Begin: 1500 + 499 ms still proceeds, 2000 ms
  // stops.
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_BEGIN));
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_CONNECTED));
  now_ += 499;
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_WAITING));
  now_ += 1;
  EXPECT_FALSE(Ask(line, KLYRA_STAGE_WAITING));
}

TEST_F(ProgressLineTest, ZeroBoundWaitsForever) {
  ProgressLine line(nullptr, milliseconds(0), Clock());
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_CONNECTED));
  now_ += 3600 * 1000;
  EXPECT_TRUE(Ask(line, KLYRA_STAGE_WAITING));
}

TEST_F(ProgressLineTest, DrawsOneLineInPlaceAndErasesIt) {
  ProgressLine line(stream_, milliseconds(0), Clock());
  Ask(line, KLYRA_STAGE_BEGIN);
  Ask(line, KLYRA_STAGE_CONNECTED);
  // Stage 4 comes every receive time-out: drawn once per second.
  for (int i = 0; i < 30; ++i) {
    now_ += 100;
    Ask(line, KLYRA_STAGE_WAITING);
  }
  line.Clear();
  const std::string drawn = Drawn();
  EXPECT_EQ(drawn.find('\n'), std::string::npos);
  EXPECT_NE(drawn.find("[1/5] starting"), std::string::npos);
  EXPECT_NE(drawn.find("[3/5] connected"), std::string::npos);
  size_t waits = 0;
  for (size_t at = drawn.find("[4/5]"); at != std::string::npos; at = drawn.find("[4/5]", at + 1)) {
    ++waits;
  }
  // The 30 calls fall 100 to 3000 ms after the connection, so the whole seconds shown run from 0
  // to 3.
  EXPECT_EQ(waits, 4u);  // 0 s, 1 s, 2 s and 3 s
  EXPECT_NE(drawn.find("(3 s)"), std::string::npos);
  // Carriage return, then the escape sequence that erases to the end of the line: four characters.
  EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\x1b[K");
}

TEST_F(ProgressLineTest, NothingDrawnWithoutTerminal) {
  ProgressLine line(nullptr, milliseconds(0), Clock());
  Ask(line, KLYRA_STAGE_BEGIN);
  line.Clear();
  EXPECT_EQ(Drawn(), "");
}

}  // namespace
}  // namespace klyra::cli
