#include "server/catalogue/catalogue_follower.h"

#include <future>
#include <utility>
#include <vector>

namespace klyra::server {
namespace {

// Recordings read per round trip, all held in memory at once: about 10 MiB
// of fingerprints for songs of four minutes, 250 MiB for half-hour ones.
constexpr size_t kBatch = 16;

}  // namespace

CatalogueFollower::CatalogueFollower(CatalogueStore& store, Matcher& matcher, LogLine log,
                                     SongShards shards)
    : store_(store),
      matcher_(matcher),
      log_(std::move(log)),
      shards_(std::move(shards)),
      held_(matcher.Recordings()),
      last_(matcher.OpenedThrough()),
      indexed_(matcher.OpenedAbove()) {}

CatalogueFollower::~CatalogueFollower() { Stop(); }

size_t CatalogueFollower::CatchUp() {
  size_t added = Reindex();
  for (;;) {
    // Locked per batch: an upload's Index waits for one batch at most.
    MutexLock lock(loading_);
    const int64_t before = last_;
    ReadBatch([&](const RecordingFingerprints& recording) REQUIRES(loading_) {
      if (Takes(recording)) {
        matcher_.Add(recording);
        held_.fetch_add(1, std::memory_order_relaxed);
        ++added;
      }
    });
    matcher_.SetThrough(last_);
    if (last_ == before) {
      ReadChanges();
      return added;
    }
  }
}

void CatalogueFollower::ReadChanges() {
  // From the change order as it stands at the first read: the recordings
  // read since then are the catalogue as it is.
  if (lastChange_ < 0) {
    lastChange_ = store_.LastChange();
    return;
  }
  for (int64_t before = -1; before != lastChange_;) {
    before = lastChange_;
    lastChange_ = store_.ForEachChangeAfter(lastChange_, kBatch, [](const CatalogueChange&) {});
  }
}

size_t CatalogueFollower::Reindex() {
  const std::set<int64_t> lost = matcher_.TakeLost();
  if (lost.empty()) return 0;
  MutexLock lock(loading_);
  size_t added = 0;
  // Read from the first lost id through the last: ids grow, so every one
  // the catalogue still holds is met.
  for (int64_t after = *lost.begin() - 1, before = -1; after != before && after < *lost.rbegin();) {
    before = after;
    store_.ForEachRecordingAfter(after, kBatch, [&](const RecordingFingerprints& recording) {
      if (lost.count(recording.recordingId) != 0) {
        matcher_.Add(recording);
        ++added;
      }
      after = recording.recordingId;
    });
  }
  if (log_) {
    log_("indexed " + std::to_string(added) + " recordings of damaged segments again from the " +
         "catalogue");
  }
  return added;
}

size_t CatalogueFollower::CatchUpInBulk() {
  MutexLock lock(loading_);
  if (lastChange_ < 0) lastChange_ = store_.LastChange();
  size_t added = 0;
  // A bulk that fails (its segment files cannot be written) adds nothing:
  // the recordings it read are read again by the next catch-up.
  const int64_t start = last_;
  const std::set<int64_t> indexed = indexed_;
  try {
    matcher_.AddBulk([&](const auto& add) REQUIRES(loading_) {
      // The next batch is read while this one is indexed: the database's
      // share of the read runs on its own cores meanwhile (a node on one
      // core waited for it a quarter of its start).
      const auto read = [this](int64_t after) {
        std::vector<RecordingFingerprints> batch;
        const int64_t last = ReadAfter(
            after, [&](const RecordingFingerprints& recording) { batch.push_back(recording); });
        return std::make_pair(last, std::move(batch));
      };
      for (auto batch = read(last_); batch.first != last_;) {
        std::future<std::pair<int64_t, std::vector<RecordingFingerprints>>> next =
            std::async(std::launch::async, read, batch.first);
        for (const RecordingFingerprints& recording : batch.second) {
          if (Takes(recording)) {
            add(recording);
            held_.fetch_add(1, std::memory_order_relaxed);
            ++added;
          }
        }
        last_ = batch.first;
        batch = next.get();
      }
      return last_;
    });
  } catch (...) {
    // A segment that cannot be written, or a read that fails half-way.
    last_ = start;
    indexed_ = indexed;
    held_.fetch_sub(added, std::memory_order_relaxed);
    throw;
  }
  return added;
}

void CatalogueFollower::ReadBatch(const std::function<void(const RecordingFingerprints&)>& visit) {
  last_ = ReadAfter(last_, visit);
}

int64_t CatalogueFollower::ReadAfter(
    int64_t after, const std::function<void(const RecordingFingerprints&)>& visit) {
  return shards_.Every() ? store_.ForEachRecordingAfter(after, kBatch, visit)
                         : store_.ForEachRecordingOfShardsAfter(after, kBatch, shards_, visit);
}

bool CatalogueFollower::Takes(const RecordingFingerprints& recording) {
  return indexed_.erase(recording.recordingId) == 0;
}

bool CatalogueFollower::CatchUpThrough(int64_t recordingId) {
  CatchUp();
  MutexLock lock(loading_);
  return last_ >= recordingId;
}

void CatalogueFollower::Index(const RecordingFingerprints& recording) {
  MutexLock lock(loading_);
  if (recording.recordingId <= last_) return;
  indexed_.insert(recording.recordingId);
  matcher_.Add(recording);
  held_.fetch_add(1, std::memory_order_relaxed);
}

void CatalogueFollower::Start(std::chrono::milliseconds interval, Wake wake) {
  thread_ = std::thread([this, interval, wake = std::move(wake)] { Poll(interval, wake); });
}

void CatalogueFollower::Stop() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CatalogueFollower::Poll(std::chrono::milliseconds interval, const Wake& wake) {
  // Waits on the wake source in slices, so that Stop ends the thread soon.
  constexpr std::chrono::milliseconds kSlice{100};
  bool failing = false;
  MutexLock lock(mutex_);
  for (;;) {
    if (wake) {
      const auto until = std::chrono::steady_clock::now() + interval;
      bool stopped = stopping_;
      while (!stopped && std::chrono::steady_clock::now() < until) {
        lock.Native().unlock();
        const bool news = wake(std::min(kSlice, interval));
        lock.Native().lock();
        stopped = stopping_;
        if (news) break;
      }
      if (stopped) return;
    } else if (wake_.wait_for(lock.Native(), interval,
                              [this]() REQUIRES(mutex_) { return stopping_; })) {
      return;
    }
    lock.Native().unlock();
    try {
      const size_t added = CatchUp();
      if (failing && log_) log_("catalogue reachable again");
      failing = false;
      if (added > 0 && log_) log_("loaded " + std::to_string(added) + " new recordings");
    } catch (const StoreError& error) {
      if (!failing && log_) log_(std::string("catalogue poll failed: ") + error.what());
      failing = true;
    }
    lock.Native().lock();
  }
}

}  // namespace klyra::server
