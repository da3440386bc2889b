// A token bucket per key: each key may take perWindow tokens in a window (a
// minute unless told), up to one window's worth at once after a quiet spell.
// In: keys, the tokens each take costs (an upload: one; its frames against a
// daily quota: their number) and its time; out: whether the take is allowed.
// Memory is bounded by kMaxKeys buckets. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/mutex.h"

namespace klyra::server {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr size_t kMaxKeys = 65536;

  // perWindow 0: every take is allowed.
  explicit RateLimiter(uint64_t perWindow, Clock::duration window = std::chrono::minutes(1))
      : perWindow_(static_cast<double>(perWindow)), window_(window) {}

  // Takes cost tokens of key's bucket; false (nothing taken) when it holds
  // fewer. A cost beyond a whole window's worth is never allowed.
  bool Take(const std::string& key, Clock::time_point now = Clock::now()) EXCLUDES(mutex_) {
    return Take(key, 1, now);
  }
  bool Take(const std::string& key, uint64_t cost, Clock::time_point now = Clock::now())
      EXCLUDES(mutex_);

 private:
  struct Bucket {
    double tokens;
    Clock::time_point updated;
  };
  // Adds the tokens earned since the bucket was last updated.
  void Refill(Bucket& bucket, Clock::time_point now) const REQUIRES(mutex_);
  // Makes room for one more key: full buckets are the same as none.
  void MakeRoom(Clock::time_point now) REQUIRES(mutex_);

  const double perWindow_;
  const Clock::duration window_;
  Mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_ GUARDED_BY(mutex_);
};

}  // namespace klyra::server
