// A token bucket per key: each key may take perMinute tokens a minute, up to
// one minute's worth at once after a quiet spell. In: keys and the time of
// each take; out: whether the take is allowed. Memory is bounded by
// kMaxKeys buckets. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "base/mutex.h"

namespace klyra::server {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr size_t kMaxKeys = 65536;

  // perMinute 0: every take is allowed.
  explicit RateLimiter(unsigned perMinute) : perMinute_(perMinute) {}

  // Takes one token of key's bucket; false (nothing taken) when it is empty.
  bool Take(const std::string& key, Clock::time_point now = Clock::now()) EXCLUDES(mutex_);

 private:
  struct Bucket {
    double tokens;
    Clock::time_point updated;
  };
  // Adds the tokens earned since the bucket was last updated.
  void Refill(Bucket& bucket, Clock::time_point now) const REQUIRES(mutex_);
  // Makes room for one more key: full buckets are the same as none.
  void MakeRoom(Clock::time_point now) REQUIRES(mutex_);

  const unsigned perMinute_;
  Mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_ GUARDED_BY(mutex_);
};

}  // namespace klyra::server
