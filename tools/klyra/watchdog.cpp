#include "watchdog.h"

namespace klyra::cli {

Watchdog::Watchdog(std::chrono::milliseconds span, std::function<void()> onExpiry)
    : onExpiry_(std::move(onExpiry)) {
  if (span.count() > 0) thread_ = std::thread(&Watchdog::Watch, this, span);
}

Watchdog::~Watchdog() {
  {
    MutexLock lock(mutex_);
    done_ = true;
  }
  disarmed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Watchdog::Watch(std::chrono::milliseconds span) {
  MutexLock lock(mutex_);
  if (disarmed_.wait_for(lock.Native(), span, [this]() REQUIRES(mutex_) { return done_; })) return;
  // Still holding the lock: the destructor cannot finish while the action
  // reports, so the operation's own output never mixes with it.
  onExpiry_();
}

}  // namespace klyra::cli
