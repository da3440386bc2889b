// Keeps a node's matcher in step with a catalogue that other nodes write
// too. In: the store and matcher (both outlive the follower), which
// recordings this node holds (all, or those of its shards) and a polling
// interval; out: every such recording any node stores reaches the matcher
// within about one interval. It starts from what the matcher's index
// directory already holds, and tells the matcher how far the catalogue is
// indexed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "base/mutex.h"
#include "server/catalogue/catalogue_store.h"
#include "server/match/matcher.h"

namespace klyra::server {

// Polls for recordings numbered above the last one loaded: ids grow in
// commit order, so none is missed, and the poll after an outage catches up.
class CatalogueFollower {
 public:
  using LogLine = std::function<void(const std::string&)>;
  // Whether this node's matcher holds the recording; null: every one.
  using Holds = std::function<bool(const RecordingFingerprints&)>;

  CatalogueFollower(CatalogueStore& store, Matcher& matcher, LogLine log = nullptr,
                    Holds holds = nullptr);
  ~CatalogueFollower();
  CatalogueFollower(const CatalogueFollower&) = delete;
  CatalogueFollower& operator=(const CatalogueFollower&) = delete;

  // Loads every recording stored since the last call (all of them not yet
  // indexed at the first), and those the matcher lost with a damaged
  // segment, and returns how many it added. Raises StoreError.
  size_t CatchUp();
  // The same, written straight into new index segments: for a large backlog
  // (start-up, import, reindex). Raises StoreError and SegmentError; after a
  // SegmentError nothing was added, and CatchUp reads the same recordings.
  size_t CatchUpInBulk();
  // CatchUp, then whether every recording up to recordingId has been met.
  // Raises StoreError.
  bool CatchUpThrough(int64_t recordingId);
  // Recordings the matcher holds: those its index directory held at the
  // start and those added since.
  size_t Held() const { return held_.load(std::memory_order_relaxed); }

  // Adds a recording that this node stored itself, at once, unless a poll
  // has loaded it already; the poll that meets it later skips it.
  void Index(const RecordingFingerprints& recording);

  // Calls CatchUp every interval on a thread of its own until Stop. A failed
  // poll is logged once per outage and retried at the next interval.
  void Start(std::chrono::milliseconds interval);
  void Stop();

 private:
  void Poll(std::chrono::milliseconds interval);
  // Adds again the recordings the matcher lost with damaged segments.
  size_t Reindex() EXCLUDES(loading_);
  // Whether a recording met by a poll goes to the matcher: one this node
  // holds, not added by Index already (which it then forgets). Under
  // loading_.
  bool Takes(const RecordingFingerprints& recording) REQUIRES(loading_);

  CatalogueStore& store_;
  Matcher& matcher_;
  LogLine log_;
  Holds holds_;
  std::atomic<size_t> held_{0};
  // The last recording id a poll has met, and the ids above it that Index
  // added already.
  Mutex loading_;
  int64_t last_ GUARDED_BY(loading_) = 0;
  std::set<int64_t> indexed_ GUARDED_BY(loading_);
  Mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace klyra::server
