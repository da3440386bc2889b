#include "watchdog.h"

namespace klyra::cli {

Watchdog::Watchdog(std::chrono::milliseconds span, std::function<void()> onExpiry)
    : onExpiry_(std::move(onExpiry)) {
  if (span.count() > 0) thread_ = std::thread(&Watchdog::Watch, this, span);
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  disarmed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Watchdog::Watch(std::chrono::milliseconds span) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (disarmed_.wait_for(lock, span, [this] { return done_; })) return;
  // Still holding the lock: the destructor cannot finish while the action
  // reports, so the operation's own output never mixes with it.
  onExpiry_();
}

}  // namespace klyra::cli
