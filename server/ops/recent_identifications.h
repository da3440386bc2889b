// The last identifications a node answered, for its status page. In: the
// exchange records of identifications; out: the newest ones, oldest first,
// at most the capacity given. Thread-safe (one short lock per call).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "server/request/exchange_record.h"

namespace klyra::server {

struct RecentIdentification {
  int64_t unixMs = 0;              // when it was answered
  std::string clientId;            // its ClientTag
  std::optional<MatchNote> match;  // nothing: no match or a failure
  Outcome outcome = Outcome::kOk;
  double latencyMs = 0.0;
};

class RecentIdentifications {
 public:
  explicit RecentIdentifications(size_t capacity = 50) : capacity_(capacity) {}

  // Keeps record when it is an identification; the oldest one goes when full.
  void Add(const ExchangeRecord& record);
  std::vector<RecentIdentification> Newest() const;

 private:
  const size_t capacity_;
  mutable Mutex mutex_;
  std::deque<RecentIdentification> entries_ GUARDED_BY(mutex_);
};

}  // namespace klyra::server
