/*
 * Checks that a watchdog runs its action once after its span, and not at all when destroyed
 * earlier or given a zero span.
 */
#include "watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace klyra::cli {
namespace {

using namespace std::chrono_literals;

TEST(WatchdogTest, RunsTheActionOnceTheSpanHasPassed) {
  std::atomic<int> runs{0};
  const auto start = std::chrono::steady_clock::now();
  // Not atomic, unlike runs: it is read only after the inner scope has destroyed the watchdog.
  std::chrono::steady_clock::duration ranAfter{};
  {
    Watchdog watchdog(50ms, [&] {
      ranAfter = std::chrono::steady_clock::now() - start;
      ++runs;
    });
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_EQ(runs, 1);
  EXPECT_GE(ranAfter, 50ms);
  // Below the 300 ms sleep, so the action ran during it, not at destruction.
  EXPECT_LT(ranAfter, 250ms);
}

TEST(WatchdogTest, DisarmedInTimeOrWithoutSpanItNeverRuns) {
  std::atomic<int> runs{0};
  const auto start = std::chrono::steady_clock::now();
  {
    Watchdog watchdog(10s, [&] { ++runs; });
  }
  // Destruction does not wait out the span.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  {
    Watchdog unarmed(0ms, [&] { ++runs; });
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace klyra::cli
