/*
 * Holds a bounded queue behind one mutex: Add builds its entry before taking the lock and drops
 * the front when the queue is full, and Newest copies the queue out, oldest first.
 */
#include "server/ops/recent_identifications.h"

#include <chrono>

namespace klyra::server {

void RecentIdentifications::Add(const ExchangeRecord& record) {
  // Without the capacity test, a capacity of 0 would reach pop_front on an empty deque.
  if (record.operation != Operation::kIdentify || capacity_ == 0) return;
  RecentIdentification entry;
  entry.unixMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  entry.clientId = record.clientId;
  entry.match = record.match;
  entry.outcome = record.outcome;
  entry.latencyMs = record.latencyMs;
  MutexLock lock(mutex_);
  if (entries_.size() == capacity_) entries_.pop_front();
  entries_.push_back(std::move(entry));
}

std::vector<RecentIdentification> RecentIdentifications::Newest() const {
  MutexLock lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

}  // namespace klyra::server
