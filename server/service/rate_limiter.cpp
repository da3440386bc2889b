#include "server/service/rate_limiter.h"

#include <algorithm>

namespace klyra::server {

bool RateLimiter::Take(const std::string& key, Clock::time_point now) {
  if (perMinute_ == 0) return true;
  MutexLock lock(mutex_);
  auto found = buckets_.find(key);
  if (found == buckets_.end()) {
    if (buckets_.size() >= kMaxKeys) MakeRoom(now);
    found = buckets_.emplace(key, Bucket{static_cast<double>(perMinute_), now}).first;
  }
  Bucket& bucket = found->second;
  Refill(bucket, now);
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

void RateLimiter::Refill(Bucket& bucket, Clock::time_point now) const {
  if (now <= bucket.updated) return;
  const double minutes =
      std::chrono::duration<double, std::ratio<60>>(now - bucket.updated).count();
  bucket.tokens = std::min<double>(perMinute_, bucket.tokens + minutes * perMinute_);
  bucket.updated = now;
}

void RateLimiter::MakeRoom(Clock::time_point now) {
  // A full bucket behaves as a missing one, so dropping those changes no
  // answer; when none is full, the fullest goes.
  auto fullest = buckets_.end();
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    Refill(it->second, now);
    if (it->second.tokens >= perMinute_) {
      it = buckets_.erase(it);
      continue;
    }
    if (fullest == buckets_.end() || it->second.tokens > fullest->second.tokens) fullest = it;
    ++it;
  }
  if (buckets_.size() >= kMaxKeys && fullest != buckets_.end()) buckets_.erase(fullest);
}

}  // namespace klyra::server
