/*
 * Grants or refuses tokens from one bucket per key, refilled only when it is looked at. Take finds
 * or creates the bucket, tops it up for the time passed and subtracts the cost, all under one
 * lock; a new key that meets a full map has MakeRoom free a place first.
 */
#include "server/service/rate_limiter.h"

#include <algorithm>

namespace klyra::server {

bool RateLimiter::Take(const std::string& key, uint64_t cost, Clock::time_point now) {
  if (perWindow_ == 0) return true;
  const double tokens = static_cast<double>(cost);
  MutexLock lock(mutex_);
  auto found = buckets_.find(key);
  if (found == buckets_.end()) {
    if (buckets_.size() >= kMaxKeys) MakeRoom(now);
    found = buckets_.emplace(key, Bucket{perWindow_, now}).first;
  }
  Bucket& bucket = found->second;
  Refill(bucket, now);
  if (bucket.tokens < tokens) return false;
  bucket.tokens -= tokens;
  return true;
}

void RateLimiter::Refill(Bucket& bucket, Clock::time_point now) const {
  // The caller's time is taken before the lock, so it may lie behind updated; that earns nothing
  // and never moves updated back.
  if (now <= bucket.updated) return;
  const double windows =
      std::chrono::duration<double>(now - bucket.updated) / std::chrono::duration<double>(window_);
  // With 60 tokens a minute, 1.5 s is 0.025 windows and earns 1.5 tokens.
  bucket.tokens = std::min(perWindow_, bucket.tokens + windows * perWindow_);
  bucket.updated = now;
}

void RateLimiter::MakeRoom(Clock::time_point now) {
  // A full bucket behaves as a missing one, so dropping those changes no
  // answer; when none is full, the fullest goes.
  auto fullest = buckets_.end();
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    Refill(it->second, now);
    if (it->second.tokens >= perWindow_) {
      it = buckets_.erase(it);
      continue;
    }
    if (fullest == buckets_.end() || it->second.tokens > fullest->second.tokens) fullest = it;
    ++it;
  }
  if (buckets_.size() >= kMaxKeys && fullest != buckets_.end()) buckets_.erase(fullest);
}

}  // namespace klyra::server
