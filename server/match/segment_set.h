// The live segments of a matcher's index and their upkeep. In: recordings
// (one at a time into the fresh segment, or in bulk straight into segment
// files) and the catalogue id through which every recording has been added;
// out: a read-locked list of the segments to search. A background thread
// writes a full fresh segment to a file, maps it in its place and merges
// the two newest segments when they are of similar size.
//
// With a directory, segment files live there beside a manifest naming the
// live ones and the id they cover through; files are written under a
// temporary name, synced, renamed and the directory synced, and the manifest
// is replaced the same way, so a crash leaves either the old or the new set.
// At open, damaged or missing segments are reported and left out (their
// recordings are then read from the catalogue again). A segment block that a
// query finds damaged later is not served; within kDamageCheckInterval the
// segment is reported and dropped, and its recordings are handed out by
// TakeLost for the owner to add again from the catalogue. The segments
// opened at start are warmed by a thread of their own (MappedSegment::
// WarmUp), so that a node on a cold page cache answers from the start and
// soon at full speed. Without a directory the segments live in anonymous
// memory files. Thread-safe.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "server/match/fresh_segment.h"
#include "server/match/segment_file.h"
#include "server/match/writer_preferring_mutex.h"

namespace klyra::server {

struct SegmentSetSettings {
  SegmentLayout layout;
  // What else decides the postings (which arrays of a recording are
  // indexed): an index written with another recipe is rebuilt.
  std::string recipe;
  // Rows the fresh segment collects before it is written (about 4 hours of
  // audio, some 30 MB on the heap).
  uint64_t freshRows = 500000;
  // Read the directory as it is, for a process that only searches (beside a
  // node that may be serving it): no folder made, no lock taken, no file
  // written, no background work; a missing or damaged index reads as
  // empty, and recordings added stay in the fresh segment in memory.
  bool readOnly = false;
  // Threads a bulk load builds segments on, its own included (at least 1):
  // with more, it installs pieces of bulkPieceRows rows, each finished while
  // the load goes on, which merging folds later.
  size_t builders = 1;
  // Rows of such a piece: about 67 hours of audio, some 1 s of a core to
  // finish. Smaller pieces finish sooner after the last read but leave more
  // segments to fold (a node of 6,250 three-minute recordings holds 75
  // million rows: 9 pieces).
  uint64_t bulkPieceRows = uint64_t{1} << 23;
};

class SegmentSet {
 public:
  using LogLine = std::function<void(const std::string&)>;
  // Calls add(recording, rows) for every recording of a bulk load and
  // returns the catalogue id through which every recording is then added.
  using Producer = std::function<int64_t(
      const std::function<void(const SegmentRecording&, const FrameView&)>& add)>;

  // directory empty: memory only. Otherwise the folder is created when
  // missing and locked against other processes. Raises SegmentError when it
  // cannot be opened or is locked.
  SegmentSet(SegmentSetSettings settings, std::string directory, LogLine log = nullptr);
  ~SegmentSet();
  SegmentSet(const SegmentSet&) = delete;
  SegmentSet& operator=(const SegmentSet&) = delete;

  // What the directory held at open: every catalogue recording up to this id
  // is indexed (0 for a new or damaged index) ...
  int64_t OpenedThrough() const EXCLUDES(mutex_);
  // ... and these recordings above it too.
  std::set<int64_t> OpenedAbove() const EXCLUDES(mutex_);

  // Makes a recording searchable in the fresh segment.
  void Add(const SegmentRecording& recording, const FrameView& rows) EXCLUDES(mutex_);
  // Whether new recordings fit the memory bound: false while writing a full
  // fresh segment fails (its folder full or gone, retried ever more seldom)
  // and the fresh one after it holds freshRows too, so that memory stays
  // within two fresh segments however long the folder stays full. A write
  // that is only under way bounds nothing. Add still takes what the
  // catalogue holds already; uploads ask this first.
  bool TakesMore() const EXCLUDES(mutex_);
  // Every catalogue recording up to id has been added.
  void SetThrough(int64_t id) EXCLUDES(mutex_);
  // Writes what produce yields straight into segments (new files, finished
  // on up to settings' builders threads, produce's calls staying on this
  // one), installed in order when it returns, with the id it returns.
  // Raises SegmentError; after it nothing is installed.
  void AddBulk(const Producer& produce) EXCLUDES(fileMutex_, mutex_);
  // Drops every segment (and its file) and starts empty, through 0.
  void Clear() EXCLUDES(fileMutex_, mutex_);
  // Writes the fresh segment now, drops segments found damaged and waits
  // for the background work.
  void Flush() EXCLUDES(fileMutex_, mutex_, workMutex_);
  // The recordings of segments dropped as damaged since the last call: the
  // owner adds them again (Add) from the catalogue.
  std::set<int64_t> TakeLost() EXCLUDES(mutex_);

  // Segments to search, held while the reader lives. Readers block Add.
  class Reader {
   public:
    const std::vector<const IndexSegment*>& Segments() const { return segments_; }

   private:
    friend class SegmentSet;
    std::shared_lock<WriterPreferringMutex> lock_;
    std::vector<const IndexSegment*> segments_;
  };
  // The lock moves out with the Reader, which the analysis cannot follow.
  Reader Read() const NO_THREAD_SAFETY_ANALYSIS;

  size_t Entries() const;
  size_t Bytes() const;
  // Segments holding recordings, the fresh one included when it does.
  size_t SegmentCount() const;

 private:
  struct Live {
    std::shared_ptr<const MappedSegment> segment;
    std::string file;  // empty in memory
  };

  void Open() EXCLUDES(fileMutex_, mutex_);
  // Maps the segments the manifest lists (those it cannot, reported and left
  // out) and sets what the index holds.
  void OpenSegments() EXCLUDES(fileMutex_, mutex_);
  // Starts warmer_ on the cold segments opened (not when read-only: such a
  // process asks a query or two, whose lookups read ahead on their own).
  void StartWarmUp() EXCLUDES(mutex_);
  void Work() EXCLUDES(fileMutex_, mutex_, workMutex_);
  void WriteFrozen() EXCLUDES(fileMutex_, mutex_);
  void MergeSome() EXCLUDES(fileMutex_, mutex_, workMutex_);
  // Drops the segments a query found damaged: reported, their recordings
  // lost until added again, the manifest rewritten without them.
  void DropDamaged() EXCLUDES(fileMutex_, mutex_);
  bool AnyDamaged() const REQUIRES_SHARED(mutex_);
  // New segment files of produce's recordings, in order, as many as their
  // rows need; with several builders, pieces finished side by side while
  // produce runs. *through gets what produce returns. After a failure no
  // file made is left.
  std::vector<Live> Write(const Producer& produce, int64_t* through = nullptr, size_t builders = 1)
      REQUIRES(fileMutex_);
  Live Finish(int fd, const std::string& temporary, SegmentWriter& writer);
  int NewFile(std::string& temporary) REQUIRES(fileMutex_);
  // The manifest of segments_ and through (-1: the last one written),
  // replaced durably.
  void WriteManifest(int64_t through) REQUIRES(fileMutex_) EXCLUDES(mutex_);
  // Removes segment files the lists do not name, temporary ones too: no file
  // is being written while fileMutex_ is held.
  void RemoveUnlisted() REQUIRES(fileMutex_) EXCLUDES(mutex_);
  void Wake() EXCLUDES(workMutex_);
  void Log(const std::string& line) const;

  SegmentSetSettings settings_;
  std::string directory_;
  LogLine log_;
  int lockFd_ = -1;

  // Lock order: fileMutex_, workMutex_, mutex_ (any may be left out). A
  // query holds mutex_ shared and takes nothing after it.
  Mutex fileMutex_;  // one writer of files and manifest at a time
  int64_t manifestThrough_ GUARDED_BY(fileMutex_) = 0;
  // The highest through a manifest may name once segments were dropped as
  // damaged: below their first recording, so that a restart indexes the
  // recordings again that had not been written anew.
  int64_t throughCeiling_ GUARDED_BY(fileMutex_) = INT64_MAX;
  uint64_t nextFile_ GUARDED_BY(fileMutex_) = 1;

  mutable WriterPreferringMutex mutex_;  // the lists of segments
  std::vector<Live> segments_ GUARDED_BY(mutex_);
  std::shared_ptr<FreshSegment> frozen_ GUARDED_BY(mutex_);  // being written
  int64_t frozenThrough_ GUARDED_BY(mutex_) = 0;
  std::unique_ptr<FreshSegment> fresh_ GUARDED_BY(mutex_);
  int64_t through_ GUARDED_BY(mutex_) = 0;
  int64_t openedThrough_ GUARDED_BY(mutex_) = 0;
  std::set<int64_t> lost_ GUARDED_BY(mutex_);  // recordings of damaged segments dropped

  Mutex workMutex_;  // the worker's state, and its wake-ups
  std::condition_variable work_;
  std::condition_variable idle_;
  bool busy_ GUARDED_BY(workMutex_) = false;
  // The last write of the frozen segment failed; set and cleared by the
  // worker, read by TakesMore.
  std::atomic<bool> writeFailing_{false};
  bool stopping_ GUARDED_BY(workMutex_) = false;
  std::thread thread_;
  // Reads the segments opened at start (see Open); stops when closing_ is set.
  std::atomic<bool> closing_{false};
  std::thread warmer_;
};

}  // namespace klyra::server
