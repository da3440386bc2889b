#include "server/match/segment_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <sstream>

namespace klyra::server {
namespace {

namespace fs = std::filesystem;

constexpr const char* kManifest = "manifest";
constexpr const char* kLockFile = "LOCK";
constexpr const char* kSegmentPrefix = "segment-";
constexpr const char* kSegmentSuffix = ".kseg";
// 2: segments checked block by block as they are read (segment_file.h). An
// index of another version is rebuilt from the catalogue.
constexpr int kManifestVersion = 2;
// How often the upkeep thread looks for segments that a query found damaged.
constexpr std::chrono::seconds kDamageCheckInterval{1};

void SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw SegmentError::System("opening " + directory);
  const int synced = fsync(fd);
  close(fd);
  if (synced != 0) throw SegmentError::System("syncing " + directory);
}

// The number in "segment-<n>.kseg" (or its temporary), 0 for other names.
uint64_t FileNumber(const std::string& name) {
  if (name.rfind(kSegmentPrefix, 0) != 0) return 0;
  return std::strtoull(name.c_str() + std::strlen(kSegmentPrefix), nullptr, 10);
}

std::string ManifestChecksum(const std::string& text) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(XXH3_64bits(text.data(), text.size())));
  return hex;
}

struct Manifest {
  int64_t through = 0;
  std::vector<std::string> segments;
};

// Nothing when the manifest is missing; SegmentError when it is damaged.
std::optional<Manifest> ReadManifest(const std::string& path, int keySteps,
                                     const std::string& recipe) {
  // stat, unlike open, does not wait on a FIFO.
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    throw SegmentError::Corruption(path + " is not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  const size_t sum = text.rfind("checksum ");
  if (sum == std::string::npos || text.compare(sum + 9, 16, ManifestChecksum(text.substr(0, sum))))
    throw SegmentError::Corruption(path + " fails its checksum");
  std::istringstream lines(text.substr(0, sum));
  std::string word;
  int version = 0, steps = 0;
  std::string written;
  Manifest manifest;
  lines >> word >> version;
  if (word != "klyra-index") throw SegmentError::Corruption(path + " is not an index manifest");
  if (version != kManifestVersion) {
    throw SegmentError::Mismatch(path + " describes an index of version " +
                                 std::to_string(version));
  }
  while (lines >> word) {
    if (word == "keysteps") {
      lines >> steps;
    } else if (word == "through") {
      lines >> manifest.through;
    } else if (word == "recipe") {
      std::getline(lines, written);
    } else if (word == "segment") {
      std::string name;
      lines >> name;
      manifest.segments.push_back(name);
    }
  }
  if (steps != keySteps || written != " " + recipe)
    throw SegmentError::Mismatch(path + " describes an index of other keys");
  return manifest;
}

}  // namespace

SegmentSet::SegmentSet(SegmentSetSettings settings, std::string directory, LogLine log)
    : settings_(settings),
      directory_(std::move(directory)),
      log_(std::move(log)),
      fresh_(std::make_unique<FreshSegment>(settings_.layout.keys)) {
  if (!directory_.empty()) Open();
  through_ = openedThrough_;
  if (!settings_.readOnly) thread_ = std::thread([this] { Work(); });
}

SegmentSet::~SegmentSet() {
  closing_.store(true, std::memory_order_relaxed);
  if (warmer_.joinable()) warmer_.join();
  {
    MutexLock lock(workMutex_);
    stopping_ = true;
  }
  work_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (lockFd_ >= 0) close(lockFd_);
}

void SegmentSet::Open() {
  std::error_code error;
  if (settings_.readOnly) {
    if (fs::is_directory(directory_, error)) OpenSegments();
    return;
  }
  fs::create_directories(directory_, error);
  if (error) {
    throw SegmentError(SegmentError::Code::kSystem,
                       "cannot create " + directory_ + ": " + error.message());
  }
  const std::string lockPath = directory_ + "/" + kLockFile;
  lockFd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd_ < 0) throw SegmentError::System("opening " + lockPath);
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    close(lockFd_);
    lockFd_ = -1;
    throw SegmentError(SegmentError::Code::kInUse,
                       "the index " + directory_ + " is in use by another process");
  }
  OpenSegments();
  {
    MutexLock files(fileMutex_);
    WriteManifest(OpenedThrough());
    RemoveUnlisted();
  }
  StartWarmUp();
}

// Last in Open, so that nothing there throws with the thread running.
// Queries are answered meanwhile; a segment merged away is warmed on to its
// end or until the set closes.
void SegmentSet::StartWarmUp() {
  std::vector<std::shared_ptr<const MappedSegment>> cold;
  {
    ReadLock lock(mutex_);
    for (const Live& live : segments_) {
      if (live.segment->Cold()) cold.push_back(live.segment);
    }
  }
  warmer_ = std::thread([this, cold = std::move(cold)] {
    for (const auto& segment : cold) segment->WarmUp(closing_);
  });
}

void SegmentSet::OpenSegments() {
  MutexLock files(fileMutex_);
  for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) {
    nextFile_ = std::max(nextFile_, FileNumber(entry.path().filename().string()) + 1);
  }
  std::optional<Manifest> manifest;
  try {
    manifest =
        ReadManifest(directory_ + "/" + kManifest, settings_.layout.keys.steps, settings_.recipe);
  } catch (const SegmentError& damage) {
    Log(std::string(damage.what()) + ": the index is rebuilt from the catalogue");
  }
  bool damaged = false;
  std::vector<Live> opened;
  if (manifest) {
    for (const std::string& name : manifest->segments) {
      const std::string path = directory_ + "/" + name;
      // O_NONBLOCK: a FIFO put in a segment's place must not block the
      // start; Open then refuses it as no regular file.
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      try {
        if (fd < 0) throw SegmentError::System("opening " + path);
        std::shared_ptr<MappedSegment> segment =
            MappedSegment::Open(fd, path, settings_.layout.keys.steps);
        segment->ExpectCold();
        opened.push_back(Live{std::move(segment), path});
      } catch (const SegmentError& damage) {
        Log(std::string(damage.what()) +
            ": left out, its recordings are indexed again from the catalogue");
        damaged = true;
      }
      if (fd >= 0) close(fd);
    }
  }
  const int64_t through = manifest && !damaged ? manifest->through : 0;
  {
    WriteLock lock(mutex_);
    segments_ = std::move(opened);
    openedThrough_ = through;
  }
}

int64_t SegmentSet::OpenedThrough() const {
  ReadLock lock(mutex_);
  return openedThrough_;
}

std::set<int64_t> SegmentSet::OpenedAbove() const {
  ReadLock lock(mutex_);
  std::set<int64_t> ids;
  for (const Live& live : segments_) {
    for (size_t i = 0; i < live.segment->RecordingCount(); ++i) {
      const int64_t id = live.segment->Recording(i).recordingId;
      if (id > openedThrough_) ids.insert(id);
    }
  }
  return ids;
}

void SegmentSet::Add(const SegmentRecording& recording, const FrameView& rows) {
  bool wake = false;
  {
    WriteLock lock(mutex_);
    fresh_->Add(recording, rows);
    if (fresh_->TotalRows() >= settings_.freshRows && !frozen_ && !settings_.readOnly) {
      frozen_ = std::move(fresh_);
      frozenThrough_ = through_;
      fresh_ = std::make_unique<FreshSegment>(settings_.layout.keys);
      wake = true;
    }
  }
  if (wake) Wake();
}

bool SegmentSet::TakesMore() const {
  ReadLock lock(mutex_);
  return !writeFailing_.load() || !frozen_ || fresh_->TotalRows() < settings_.freshRows;
}

void SegmentSet::SetThrough(int64_t id) {
  WriteLock lock(mutex_);
  through_ = std::max(through_, id);
}

void SegmentSet::AddBulk(const Producer& produce) {
  MutexLock files(fileMutex_);
  int64_t through = 0;
  std::vector<Live> written = Write(produce, &through, settings_.builders);
  bool alone = false;
  {
    WriteLock lock(mutex_);
    for (Live& live : written) segments_.push_back(std::move(live));
    // The bulk covers through only if nothing added before it waits unwritten.
    alone = !frozen_ && fresh_->RecordingCount() == 0;
    through_ = std::max(through_, through);
  }
  WriteManifest(alone ? through : -1);
  Wake();
}

void SegmentSet::Clear() {
  MutexLock files(fileMutex_);
  {
    WriteLock lock(mutex_);
    segments_.clear();
    frozen_.reset();
    fresh_ = std::make_unique<FreshSegment>(settings_.layout.keys);
    through_ = 0;
    openedThrough_ = 0;
  }
  WriteManifest(0);
  RemoveUnlisted();
}

void SegmentSet::Flush() {
  DropDamaged();
  for (;;) {
    {
      WriteLock lock(mutex_);
      if (!frozen_ && fresh_->RecordingCount() > 0) {
        frozen_ = std::move(fresh_);
        frozenThrough_ = through_;
        fresh_ = std::make_unique<FreshSegment>(settings_.layout.keys);
      }
    }
    Wake();
    {
      MutexLock lock(workMutex_);
      idle_.wait(lock.Native(), [this]() REQUIRES(workMutex_) {
        ReadLock lists(mutex_);
        return !busy_ && !frozen_;
      });
    }
    int64_t through = 0;
    {
      ReadLock lists(mutex_);
      if (fresh_->RecordingCount() != 0) continue;
      through = through_;
    }
    // Nothing waits unwritten: the manifest may name everything marked
    // indexed since the last segment was written.
    MutexLock files(fileMutex_);
    if (through > manifestThrough_) WriteManifest(through);
    return;
  }
}

SegmentSet::Reader SegmentSet::Read() const {
  Reader reader;
  reader.lock_ = std::shared_lock<WriterPreferringMutex>(mutex_);
  for (const Live& live : segments_) reader.segments_.push_back(live.segment.get());
  if (frozen_) reader.segments_.push_back(frozen_.get());
  reader.segments_.push_back(fresh_.get());
  return reader;
}

size_t SegmentSet::Entries() const {
  size_t entries = 0;
  const Reader reader = Read();
  for (const IndexSegment* segment : reader.Segments()) entries += segment->Entries();
  return entries;
}

size_t SegmentSet::Bytes() const {
  size_t bytes = 0;
  const Reader reader = Read();
  for (const IndexSegment* segment : reader.Segments()) bytes += segment->Bytes();
  return bytes;
}

size_t SegmentSet::SegmentCount() const {
  const Reader reader = Read();
  return static_cast<size_t>(
      std::count_if(reader.Segments().begin(), reader.Segments().end(),
                    [](const IndexSegment* segment) { return segment->RecordingCount() > 0; }));
}

void SegmentSet::Work() {
  // After a failure (a full or vanished index folder) the frozen segment is
  // written again only after a pause, 1 s doubling to 60 s, and the failure
  // is said once per episode: it was retried at once, and a full disk made
  // 116,712 lines in 6 minutes and kept a core busy. Meanwhile new
  // recordings stay searchable in memory (the frozen and the fresh segment).
  constexpr std::chrono::seconds kFirstPause{1};
  constexpr std::chrono::seconds kLongestPause{60};
  std::chrono::seconds pause{0};
  std::chrono::steady_clock::time_point retryAt;
  for (;;) {
    const auto due = [&] {
      return pause.count() == 0 || std::chrono::steady_clock::now() >= retryAt;
    };
    {
      // A query that meets a damaged block does not wake this thread (it
      // may hold the lists' read lock, and waking takes workMutex_): it is
      // seen here within kDamageCheckInterval.
      MutexLock lock(workMutex_);
      work_.wait_for(lock.Native(), kDamageCheckInterval, [&]() REQUIRES(workMutex_) {
        ReadLock lists(mutex_);
        return stopping_ || (frozen_ != nullptr && due()) || AnyDamaged();
      });
      if (stopping_) return;
      busy_ = true;
    }
    try {
      DropDamaged();
      if (due()) {
        WriteFrozen();
        MergeSome();
        if (pause.count() != 0) Log("index upkeep works again: new recordings are written");
        pause = std::chrono::seconds(0);
        writeFailing_ = false;
      }
    } catch (const SegmentError& error) {
      if (pause.count() == 0) {
        Log(std::string("index upkeep failed: ") + error.what() +
            "; new recordings stay in memory, retried after 1 s and then ever more seldom");
      }
      pause = std::clamp(pause * 2, kFirstPause, kLongestPause);
      writeFailing_ = true;
      retryAt = std::chrono::steady_clock::now() + pause;
    }
    MutexLock lock(workMutex_);
    busy_ = false;
    idle_.notify_all();
  }
}

bool SegmentSet::AnyDamaged() const {
  return std::any_of(segments_.begin(), segments_.end(),
                     [](const Live& live) { return live.segment->DamagedBlock().has_value(); });
}

void SegmentSet::DropDamaged() {
  MutexLock files(fileMutex_);
  std::vector<Live> damaged;
  {
    WriteLock lock(mutex_);
    const auto intact = std::stable_partition(
        segments_.begin(), segments_.end(),
        [](const Live& live) { return !live.segment->DamagedBlock().has_value(); });
    std::move(intact, segments_.end(), std::back_inserter(damaged));
    segments_.erase(intact, segments_.end());
    for (const Live& live : damaged) {
      for (size_t i = 0; i < live.segment->RecordingCount(); ++i)
        lost_.insert(live.segment->Recording(i).recordingId);
    }
  }
  if (damaged.empty()) return;
  for (const Live& live : damaged) {
    const uint64_t block = *live.segment->DamagedBlock();
    Log(live.segment->Name() + " fails its checksum in block " + std::to_string(block) +
        " (bytes " + std::to_string(kSegmentHeaderBytes + block * kSegmentBlockBytes) +
        " on): left out, its " + std::to_string(live.segment->RecordingCount()) +
        " arrays are indexed again from the catalogue");
    int64_t first = INT64_MAX;
    for (size_t i = 0; i < live.segment->RecordingCount(); ++i)
      first = std::min(first, live.segment->Recording(i).recordingId);
    throughCeiling_ = std::min(throughCeiling_, first - 1);
  }
  WriteManifest(-1);
  RemoveUnlisted();
}

std::set<int64_t> SegmentSet::TakeLost() {
  {
    // Asked at every catalogue poll: the exclusive lock only when there is
    // something to take.
    ReadLock lock(mutex_);
    if (lost_.empty()) return {};
  }
  WriteLock lock(mutex_);
  std::set<int64_t> lost;
  lost.swap(lost_);
  return lost;
}

void SegmentSet::WriteFrozen() {
  std::shared_ptr<FreshSegment> frozen;
  int64_t through = 0;
  {
    ReadLock lock(mutex_);
    frozen = frozen_;
    through = frozenThrough_;
  }
  if (!frozen) return;
  MutexLock files(fileMutex_);
  std::vector<Live> written = Write([&](const auto& add) {
    for (size_t i = 0; i < frozen->RecordingCount(); ++i)
      add(frozen->Recording(i), frozen->Rows(i));
    return through;
  });
  {
    WriteLock lock(mutex_);
    for (Live& live : written) segments_.push_back(std::move(live));
    frozen_.reset();
  }
  WriteManifest(std::max(manifestThrough_, through));
}

void SegmentSet::MergeSome() {
  for (;;) {
    MutexLock files(fileMutex_);
    Live older, newer;
    {
      ReadLock lock(mutex_);
      // The newest two neighbours of which neither is more than twice the
      // other: flushed segments then merge into sizes that double, and a bulk
      // load is never rewritten to take in a small segment. Neighbours, not
      // only the two newest: while one segment is written the fresh one
      // keeps growing, so sizes come uneven, and a small newest segment
      // must not hold back the merge of two like ones before it.
      size_t pair = segments_.size();
      for (size_t i = segments_.size(); i-- > 1;) {
        const uint64_t a = segments_[i - 1].segment->TotalRows();
        const uint64_t b = segments_[i].segment->TotalRows();
        if (2 * std::min(a, b) >= std::max(a, b) && a + b <= kMaxSegmentRows) {
          pair = i;
          break;
        }
      }
      if (pair == segments_.size()) return;
      older = segments_[pair - 1];
      newer = segments_[pair];
    }
    bool stopped = false;
    std::vector<Live> merged = Write([&](const auto& add) {
      for (const Live* part : {&older, &newer}) {
        for (size_t i = 0; i < part->segment->RecordingCount() && !stopped; ++i) {
          {
            MutexLock lock(workMutex_);
            stopped = stopping_;
          }
          if (!stopped) add(part->segment->Recording(i), part->segment->Rows(i));
        }
      }
      return int64_t{0};
    });
    // Cut short by the set's end, or missing the rows of a damaged block:
    // the parts stay, and the merged file goes as an unlisted one.
    if (stopped || older.segment->DamagedBlock() || newer.segment->DamagedBlock()) {
      merged.clear();
      RemoveUnlisted();
      return;
    }
    {
      WriteLock lock(mutex_);
      const auto at = std::find_if(segments_.begin(), segments_.end(),
                                   [&](const Live& live) { return live.segment == older.segment; });
      *at = std::move(merged.front());
      segments_.erase(std::find_if(segments_.begin(), segments_.end(), [&](const Live& live) {
        return live.segment == newer.segment;
      }));
    }
    WriteManifest(-1);
    RemoveUnlisted();
  }
}

std::vector<SegmentSet::Live> SegmentSet::Write(const Producer& produce, int64_t* through,
                                                size_t builders) {
  // Finishing a segment (keying, sorting and writing its postings) is most
  // of a build. With several builders the bulk is cut into pieces of
  // settings_.bulkPieceRows, each finished on a thread of its own while
  // produce goes on, at most builders - 1 at once beside this thread; with
  // one, the pieces are as large as a segment holds and finished here.
  builders = std::max<size_t>(builders, 1);
  const uint64_t pieceRows = builders > 1 ? settings_.bulkPieceRows : kMaxSegmentRows;
  const std::launch launch = builders > 1 ? std::launch::async : std::launch::deferred;
  struct Piece {
    std::string temporary;
    int fd = -1;
    std::future<Live> segment;  // valid once handed over to be finished
  };
  // Oldest first. A deque, so that pieces keep their place while more are
  // added: a builder's thread reads its own.
  std::deque<Piece> pieces;
  std::unique_ptr<SegmentWriter> writer;  // the newest piece's, while it fills
  int64_t lastRecording = 0;
  std::vector<Live> written;
  const auto hand = [&] {
    Piece& newest = pieces.back();
    newest.segment = std::async(launch, [this, &newest, filled = std::move(writer)] {
      return Finish(newest.fd, newest.temporary, *filled);
    });
  };
  // Waits for the oldest piece; Finish closed and renamed its file.
  const auto collect = [&] {
    written.push_back(pieces.front().segment.get());
    pieces.pop_front();
  };
  try {
    // Called back by produce, within this call: fileMutex_ is still held.
    const auto add = [&](const SegmentRecording& recording,
                         const FrameView& rows) REQUIRES(fileMutex_) {
      // A piece ends between recordings (a recording's arrays stay
      // together), a segment when it is full.
      const uint64_t after = writer ? writer->Rows() + rows.Frames() : 0;
      if (writer && (after > kMaxSegmentRows ||
                     (after > pieceRows && recording.recordingId != lastRecording))) {
        hand();
        while (pieces.size() >= builders) collect();
      }
      if (!writer) {
        pieces.emplace_back();
        pieces.back().fd = NewFile(pieces.back().temporary);
        writer = std::make_unique<SegmentWriter>(pieces.back().fd, settings_.layout);
      }
      writer->Add(recording, rows);
      lastRecording = recording.recordingId;
    };
    const int64_t covered = produce(add);
    if (writer) hand();
    while (!pieces.empty()) collect();
    if (through != nullptr) *through = covered;
  } catch (...) {
    // Nothing of a failed bulk stays: the pieces under way are waited for,
    // and every file made is removed.
    for (Piece& piece : pieces) {
      if (piece.segment.valid()) {
        try {
          written.push_back(piece.segment.get());
          continue;
        } catch (...) {
          // Not finished: its file is still the temporary one.
        }
      }
      if (piece.fd >= 0) close(piece.fd);
      if (!piece.temporary.empty()) unlink(piece.temporary.c_str());
    }
    for (const Live& live : written) {
      if (!live.file.empty()) unlink(live.file.c_str());
    }
    throw;
  }
  return written;
}

int SegmentSet::NewFile(std::string& temporary) {
  if (directory_.empty()) {
    temporary.clear();
    const int fd = memfd_create("klyra-segment", MFD_CLOEXEC);
    if (fd < 0) throw SegmentError::System("creating a segment in memory");
    return fd;
  }
  temporary =
      directory_ + "/" + kSegmentPrefix + std::to_string(nextFile_++) + kSegmentSuffix + ".tmp";
  const int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw SegmentError::System("creating " + temporary);
  return fd;
}

SegmentSet::Live SegmentSet::Finish(int fd, const std::string& temporary, SegmentWriter& writer) {
  writer.Finish();
  Live live;
  if (!temporary.empty()) {
    live.file = temporary.substr(0, temporary.size() - 4);
    if (rename(temporary.c_str(), live.file.c_str()) != 0)
      throw SegmentError::System("renaming " + temporary);
    SyncDirectory(directory_);
  }
  live.segment = MappedSegment::Open(fd, live.file.empty() ? "a segment in memory" : live.file,
                                     settings_.layout.keys.steps);
  close(fd);
  return live;
}

void SegmentSet::WriteManifest(int64_t through) {
  if (directory_.empty()) return;
  std::ostringstream text;
  text << "klyra-index " << kManifestVersion << "\nkeysteps " << settings_.layout.keys.steps
       << "\nrecipe " << settings_.recipe << "\n";
  {
    ReadLock lock(mutex_);
    if (through < 0) through = manifestThrough_;
    through = std::min(through, throughCeiling_);
    text << "through " << through << "\n";
    for (const Live& live : segments_) {
      if (!live.file.empty()) text << "segment " << fs::path(live.file).filename().string() << "\n";
    }
  }
  manifestThrough_ = through;
  std::string body = text.str();
  body += "checksum " + ManifestChecksum(body) + "\n";
  const std::string path = directory_ + "/" + kManifest;
  const std::string temporary = path + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw SegmentError::System("creating " + temporary);
  const bool written =
      write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size()) && fsync(fd) == 0;
  close(fd);
  if (!written) throw SegmentError::System("writing " + temporary);
  if (rename(temporary.c_str(), path.c_str()) != 0)
    throw SegmentError::System("renaming " + temporary);
  SyncDirectory(directory_);
}

void SegmentSet::RemoveUnlisted() {
  if (directory_.empty()) return;
  std::set<std::string> listed;
  {
    ReadLock lock(mutex_);
    for (const Live& live : segments_) listed.insert(fs::path(live.file).filename().string());
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) {
    const std::string name = entry.path().filename().string();
    if (FileNumber(name) != 0 && listed.count(name) == 0) {
      std::error_code ignored;
      fs::remove(entry.path(), ignored);
    }
  }
}

void SegmentSet::Wake() {
  // Taking the worker's mutex orders this wake after its last look at the
  // lists: a wake never falls between its check and its wait.
  { MutexLock lock(workMutex_); }
  work_.notify_all();
}

void SegmentSet::Log(const std::string& line) const {
  if (log_) log_(line);
}

}  // namespace klyra::server
