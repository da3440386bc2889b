// A bound on an operation that asks no listener while it waits. In: a span
// and an action; out: unless the watchdog is destroyed first, the action runs
// on the watchdog's own thread once the span has passed (the tool's action
// reports and ends the process). A span of zero arms nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

#include "base/mutex.h"

namespace klyra::cli {

class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds span, std::function<void()> onExpiry);
  // Disarms: waits for an action already running to finish.
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  void Watch(std::chrono::milliseconds span);

  std::function<void()> onExpiry_;
  Mutex mutex_;
  std::condition_variable disarmed_;
  bool done_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace klyra::cli
