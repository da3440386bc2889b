// Keeps a node's matcher in step with a catalogue that other nodes write
// too. In: the store and matcher (both outlive the follower), which
// recordings this node holds (all, or those of its shards' songs, which the
// store selects: the others' fingerprints are never read) and a polling
// interval; out: every such recording any node stores reaches the matcher
// within about one interval, or at once when a wake source (the PostgreSQL
// catalogue's notifications) says something was stored. Removals and
// retags are read in their change order through the store, which applies
// them to the records it holds (ResidentCatalogue): a removed song is no
// longer answered, a retagged one answered with its new tags. It starts
// from what the matcher's index directory already holds, and tells the
// matcher how far the catalogue is indexed.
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
  CatalogueFollower(CatalogueStore& store, Matcher& matcher, LogLine log = nullptr,
                    SongShards shards = SongShards());
  ~CatalogueFollower();
  CatalogueFollower(const CatalogueFollower&) = delete;
  CatalogueFollower& operator=(const CatalogueFollower&) = delete;

  // Loads every recording stored since the last call (all of them not yet
  // indexed at the first), and those the matcher lost with a damaged
  // segment, reads the changes made since, and returns how many
  // recordings it added. Raises StoreError.
  size_t CatchUp();
  // The same, written straight into new index segments: for a large backlog
  // (start-up, import, reindex). Raises StoreError and SegmentError; after
  // either nothing was added, and CatchUp reads the same recordings.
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

  // Waits for news up to a timeout: true when something was stored.
  using Wake = std::function<bool(std::chrono::milliseconds timeout)>;
  // Calls CatchUp every interval on a thread of its own until Stop, and at
  // once whenever wake (optional) reports news. A failed poll is logged
  // once per outage and retried at the next interval.
  void Start(std::chrono::milliseconds interval, Wake wake = nullptr);
  void Stop();

 private:
  void Poll(std::chrono::milliseconds interval, const Wake& wake);
  // Adds again the recordings the matcher lost with damaged segments.
  size_t Reindex() EXCLUDES(loading_);
  // Reads the changes made since the last call (from the store's last
  // change at the first).
  void ReadChanges() REQUIRES(loading_);
  // The recordings of this node's shards above last_, at most a batch;
  // advances last_.
  void ReadBatch(const std::function<void(const RecordingFingerprints&)>& visit) REQUIRES(loading_);
  // The same above after, from any thread: returns the last id read (after
  // when none).
  int64_t ReadAfter(int64_t after, const std::function<void(const RecordingFingerprints&)>& visit);
  // Whether a recording met by a poll goes to the matcher: one not added by
  // Index already (which it then forgets).
  bool Takes(const RecordingFingerprints& recording) REQUIRES(loading_);

  CatalogueStore& store_;
  Matcher& matcher_;
  LogLine log_;
  const SongShards shards_;
  std::atomic<size_t> held_{0};
  // The last recording id a poll has met, the last change read (-1: not
  // read yet), and the ids above the recording that Index added already.
  Mutex loading_;
  int64_t last_ GUARDED_BY(loading_) = 0;
  int64_t lastChange_ GUARDED_BY(loading_) = -1;
  std::set<int64_t> indexed_ GUARDED_BY(loading_);
  Mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace klyra::server
