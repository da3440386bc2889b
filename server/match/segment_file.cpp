#include "server/match/segment_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "server/match/index_key.h"
#include "server/match/posting_coding.h"
#include "server/match/scratch_bound.h"

namespace klyra::server {
namespace {

constexpr char kMagic[8] = {'K', 'L', 'Y', 'R', 'A', 'S', 'E', 'G'};
// 2: the body checked in blocks as it is read (1: one checksum of the whole
// body, read whole at open). A file of another version is rebuilt.
constexpr uint32_t kVersion = 2;
constexpr size_t kHeaderBytes = kSegmentHeaderBytes;
constexpr size_t kRowBufferBytes = size_t{1} << 20;

// As drawn in segment_file.h.
struct Header {
  char magic[8];
  uint32_t version;
  uint32_t keySteps;
  uint64_t recordings;
  uint64_t rows;
  uint64_t entries;
  uint32_t directoryBits;
  uint32_t rowBits;
  uint64_t rowsOffset;
  uint64_t recordingsOffset;
  uint64_t directoryOffset;
  uint64_t entriesOffset;
  uint64_t sumsOffset;
  uint64_t fileSize;
  uint32_t blockBytes;
  uint32_t zero;
  uint64_t sumsChecksum;
  uint64_t headerChecksum;
};
static_assert(offsetof(Header, sumsOffset) == 80 && offsetof(Header, blockBytes) == 96 &&
                  offsetof(Header, headerChecksum) == 112 && sizeof(Header) == 120,
              "the header as drawn in segment_file.h");
static_assert(sizeof(Header) <= kHeaderBytes, "the header fits its space");

uint64_t HeaderChecksum(const Header& header) {
  return XXH3_64bits(&header, offsetof(Header, headerChecksum));
}

uint64_t BlockCount(uint64_t bodyEnd) {
  return (bodyEnd - kHeaderBytes + kSegmentBlockBytes - 1) / kSegmentBlockBytes;
}

// Block b of the body: its first byte and its length.
uint64_t BlockStart(size_t block) { return kHeaderBytes + block * kSegmentBlockBytes; }
uint64_t BlockLength(size_t block, uint64_t bodyEnd) {
  return std::min<uint64_t>(kSegmentBlockBytes, bodyEnd - BlockStart(block));
}

uint64_t Align8(uint64_t value) { return (value + 7) & ~uint64_t{7}; }

// size bytes of fd from its start into out; a file shorter than its size
// said a moment ago is truncated.
void ReadAt(int fd, void* out, size_t size, const std::string& name) {
  auto* bytes = static_cast<uint8_t*>(out);
  for (size_t done = 0; done < size;) {
    const ssize_t n = pread(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SegmentError::System("reading " + name);
    if (n == 0) throw SegmentError::Corruption(name + " is truncated");
    done += static_cast<size_t>(n);
  }
}

void WriteAt(int fd, const void* data, size_t size, uint64_t offset) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw SegmentError::System("writing a segment");
    bytes += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
}

// A read-only mapping of the first size bytes of a file being written (its
// rows, then the whole file for the checksum), unmapped when done.
class ReadMap {
 public:
  ReadMap(int fd, size_t size) : size_(std::max<size_t>(size, 1)) {
    void* address = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) throw SegmentError::System("mapping a segment being written");
    base_ = static_cast<const uint8_t*>(address);
  }
  ~ReadMap() { munmap(const_cast<uint8_t*>(base_), size_); }
  ReadMap(const ReadMap&) = delete;
  ReadMap& operator=(const ReadMap&) = delete;
  const uint8_t* Base() const { return base_; }

 private:
  const uint8_t* base_;
  size_t size_;
};

int DirectoryBitsFor(uint64_t entries) {
  // Four to eight postings per slot: the directory costs half a byte to one
  // byte per posting, and a slot is read in one or two cache lines.
  return std::clamp(RowBitsFor(entries + 1) - 3, 4, 40);
}

}  // namespace

SegmentWriter::SegmentWriter(int fd, SegmentLayout layout) : fd_(fd), layout_(layout) {
  pending_.reserve(kRowBufferBytes);
}

void SegmentWriter::Add(const SegmentRecording& recording, const FrameView& rows) {
  if (rows_ + rows.Frames() > kMaxSegmentRows)
    throw SegmentError(SegmentError::Code::kLimit, "a segment holds at most 2^30 rows");
  SegmentRecording stored = recording;
  stored.firstRow = rows_;
  stored.frames = static_cast<uint32_t>(rows.Frames());
  recordings_.push_back(stored);
  for (size_t t = 0; t < rows.Frames(); ++t) {
    for (int b = 0; b < kStoredBands; ++b)
      pending_.push_back(static_cast<uint8_t>(rows.Band(t, kStoredFirstBand + b)));
    if (pending_.size() + kStoredBands > kRowBufferBytes) FlushRows();
  }
  rows_ += rows.Frames();
}

void SegmentWriter::FlushRows() {
  WriteAt(fd_, pending_.data(), pending_.size(), kHeaderBytes + written_);
  written_ += pending_.size();
  pending_.clear();
}

void SegmentWriter::Finish() {
  FlushRows();
  // Sizes the directory: anchors are about 2 / (window + 1) of the keys.
  uint64_t keys = 0;
  for (const SegmentRecording& r : recordings_) keys += KeyCount(r.frames, layout_.keys.steps);
  if (layout_.keys.window > 1) keys = keys * 2 / static_cast<uint64_t>(layout_.keys.window + 1);

  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kVersion;
  header.keySteps = static_cast<uint32_t>(layout_.keys.steps);
  header.recordings = recordings_.size();
  header.rows = rows_;
  header.rowBits = static_cast<uint32_t>(RowBitsFor(rows_));
  header.directoryBits = static_cast<uint32_t>(DirectoryBitsFor(keys));
  header.rowsOffset = kHeaderBytes;
  header.recordingsOffset = Align8(kHeaderBytes + rows_ * kStoredBands);
  header.directoryOffset = header.recordingsOffset + recordings_.size() * sizeof(SegmentRecording);
  const uint64_t slots = uint64_t{1} << header.directoryBits;
  header.entriesOffset = header.directoryOffset + (slots + 1) * sizeof(uint32_t);

  // The postings are built on the heap and written in one pass: random
  // stores into a file mapping would be written back to disk many times.
  std::vector<uint32_t> directory(slots + 1, 0);
  std::vector<uint32_t> postings;
  {
    const ReadMap rows(fd_, header.recordingsOffset);
    const uint8_t* base = rows.Base();
    const int directoryBits = static_cast<int>(header.directoryBits);
    const int rowBits = static_cast<int>(header.rowBits);
    const auto forEachKey = [&](auto&& visit) {
      for (const SegmentRecording& r : recordings_) {
        const FrameView view(base + kHeaderBytes + r.firstRow * kStoredBands, r.frames,
                             kStoredBands, kStoredFirstBand);
        for (const auto& [key, t] : IndexedKeys(view, layout_.keys))
          visit(SlotOfKey(key, directoryBits, rowBits), static_cast<uint32_t>(r.firstRow + t));
      }
    };
    // Counting sort by slot: count, then place.
    forEachKey([&](const KeySlot& key, uint32_t) { ++directory[key.slot + 1]; });
    for (uint64_t s = 0; s < slots; ++s) directory[s + 1] += directory[s];
    postings.resize(directory[slots]);
    std::vector<uint32_t> cursor(directory.begin(), directory.end() - 1);
    forEachKey([&](const KeySlot& key, uint32_t row) {
      postings[cursor[key.slot]++] = PackPosting(key.residual, row, rowBits);
    });
  }
  // Each slot sorted, so that one key's rows are one run; runs of keys that
  // occur too often dropped, the rest moved down.
  const int rowBits = static_cast<int>(header.rowBits);
  const size_t limit = PostingListLimit(rows_, layout_.maxPostings);
  uint64_t entries = 0;
  for (uint64_t s = 0; s < slots; ++s) {
    const uint32_t begin = directory[s];
    const uint32_t end = directory[s + 1];
    std::sort(postings.begin() + begin, postings.begin() + end);
    directory[s] = static_cast<uint32_t>(entries);
    for (uint32_t run = begin; run < end;) {
      const uint32_t residual = PostingResidual(postings[run], rowBits);
      uint32_t runEnd = run + 1;
      while (runEnd < end && PostingResidual(postings[runEnd], rowBits) == residual) ++runEnd;
      if (runEnd - run <= limit) {
        std::copy(postings.begin() + run, postings.begin() + runEnd, postings.begin() + entries);
        entries += runEnd - run;
      }
      run = runEnd;
    }
  }
  directory[slots] = static_cast<uint32_t>(entries);
  header.entries = entries;
  header.sumsOffset = Align8(header.entriesOffset + entries * sizeof(uint32_t));
  const uint64_t blocks = BlockCount(header.sumsOffset);
  header.fileSize = header.sumsOffset + blocks * sizeof(uint64_t);
  header.blockBytes = static_cast<uint32_t>(kSegmentBlockBytes);

  const uint8_t zeros[8] = {};
  const uint64_t rowsEnd = kHeaderBytes + rows_ * kStoredBands;
  WriteAt(fd_, zeros, header.recordingsOffset - rowsEnd, rowsEnd);
  WriteAt(fd_, recordings_.data(), recordings_.size() * sizeof(SegmentRecording),
          header.recordingsOffset);
  WriteAt(fd_, directory.data(), directory.size() * sizeof(uint32_t), header.directoryOffset);
  const uint64_t entriesEnd = header.entriesOffset + entries * sizeof(uint32_t);
  WriteAt(fd_, postings.data(), entries * sizeof(uint32_t), header.entriesOffset);
  WriteAt(fd_, zeros, header.sumsOffset - entriesEnd, entriesEnd);
  if (ftruncate(fd_, static_cast<off_t>(header.fileSize)) != 0)
    throw SegmentError::System("sizing a segment");
  std::vector<uint64_t> sums(blocks);
  {
    const ReadMap body(fd_, header.sumsOffset);
    for (size_t b = 0; b < blocks; ++b)
      sums[b] = XXH3_64bits(body.Base() + BlockStart(b), BlockLength(b, header.sumsOffset));
  }
  WriteAt(fd_, sums.data(), sums.size() * sizeof(uint64_t), header.sumsOffset);
  header.sumsChecksum = XXH3_64bits(sums.data(), sums.size() * sizeof(uint64_t));
  header.headerChecksum = HeaderChecksum(header);
  uint8_t block[kHeaderBytes] = {};
  std::memcpy(block, &header, sizeof header);
  WriteAt(fd_, block, sizeof block, 0);
  if (fsync(fd_) != 0) throw SegmentError::System("syncing a segment");
}

std::shared_ptr<MappedSegment> MappedSegment::Open(int fd, const std::string& name, int keySteps,
                                                   size_t copyUpToBytes) {
  struct stat status {};
  if (fstat(fd, &status) != 0) throw SegmentError::System("reading " + name);
  if (!S_ISREG(status.st_mode)) throw SegmentError::Corruption(name + " is not a regular file");
  const auto size = static_cast<size_t>(status.st_size);
  if (size < kHeaderBytes) throw SegmentError::Corruption(name + " is truncated");
  std::shared_ptr<MappedSegment> segment(new MappedSegment());
  segment->name_ = name;
  if (size <= copyUpToBytes) {
    // A copy of its own: nothing done to the file afterwards reaches it.
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) throw SegmentError::System("reading " + name);
    segment->base_ = static_cast<const uint8_t*>(address);
    segment->size_ = size;
    ReadAt(fd, address, size, name);
    mprotect(address, size, PROT_READ);
  } else {
    void* address = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) throw SegmentError::System("mapping " + name);
    segment->base_ = static_cast<const uint8_t*>(address);
    segment->size_ = size;
    segment->guard_ = std::make_unique<TruncationGuard>(address, size);
  }

  Header header{};
  std::memcpy(&header, segment->base_, sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 ||
      header.headerChecksum != HeaderChecksum(header)) {
    throw SegmentError::Corruption(name + " has a damaged header");
  }
  if (header.version != kVersion) {
    throw SegmentError::Mismatch(name + " is of segment format " + std::to_string(header.version) +
                                 ", not " + std::to_string(kVersion));
  }
  if (header.keySteps != static_cast<uint32_t>(keySteps))
    throw SegmentError::Mismatch(name + " was built with other index keys");
  const uint64_t slots = uint64_t{1} << std::min<uint32_t>(header.directoryBits, 40);
  // Counts bounded first, so that no product below can wrap.
  if (header.rows > kMaxSegmentRows || header.recordings > size / sizeof(SegmentRecording) ||
      header.entries > size / sizeof(uint32_t) || header.rowsOffset > size ||
      header.recordingsOffset > size || header.directoryOffset > size ||
      header.entriesOffset > size) {
    throw SegmentError::Corruption(name + " is truncated or its header is inconsistent");
  }
  if (header.fileSize != size || header.rowBits < 1 || header.rowBits > 32 ||
      header.directoryBits < 1 || header.directoryBits > 40 ||
      header.blockBytes != kSegmentBlockBytes || header.rowsOffset != kHeaderBytes ||
      header.rowsOffset + header.rows * kStoredBands > header.recordingsOffset ||
      header.recordingsOffset + header.recordings * sizeof(SegmentRecording) >
          header.directoryOffset ||
      header.directoryOffset + (slots + 1) * sizeof(uint32_t) > header.entriesOffset ||
      header.entriesOffset + header.entries * sizeof(uint32_t) > header.sumsOffset ||
      header.sumsOffset + BlockCount(header.sumsOffset) * sizeof(uint64_t) != size) {
    throw SegmentError::Corruption(name + " is truncated or its header is inconsistent");
  }
  segment->bodyEnd_ = header.sumsOffset;
  segment->blocks_ = BlockCount(header.sumsOffset);
  segment->sums_ = reinterpret_cast<const uint64_t*>(segment->base_ + header.sumsOffset);
  if (XXH3_64bits(segment->sums_, segment->blocks_ * sizeof(uint64_t)) != header.sumsChecksum)
    throw SegmentError::Corruption(name + " has damaged block sums");
  // Value-initialised: every block unchecked.
  segment->states_.reset(new std::atomic<uint8_t>[segment->blocks_]());
  segment->rows_ = segment->base_ + header.rowsOffset;
  segment->recordings_ =
      reinterpret_cast<const SegmentRecording*>(segment->base_ + header.recordingsOffset);
  segment->recordingCount_ = header.recordings;
  segment->directory_ = reinterpret_cast<const uint32_t*>(segment->base_ + header.directoryOffset);
  segment->entries_ = reinterpret_cast<const uint32_t*>(segment->base_ + header.entriesOffset);
  segment->entryCount_ = header.entries;
  segment->totalRows_ = header.rows;
  segment->directoryBits_ = static_cast<int>(header.directoryBits);
  segment->rowBits_ = static_cast<int>(header.rowBits);
  if (!segment->Intact(segment->recordings_, header.recordings * sizeof(SegmentRecording)))
    throw SegmentError::Corruption(name + " fails its checksum in block " +
                                   std::to_string(*segment->DamagedBlock()) +
                                   " (its recordings table)");
  segment->CheckRecordings();
  return segment;
}

// The recordings table (checked against its block sums at open) stays
// inside the rows: a file written otherwise, by hand or with sums made to
// fit, is refused here instead of read out of bounds later. The directory
// and the postings are checked block by block when first read.
void MappedSegment::CheckRecordings() const {
  uint64_t nextRow = 0;
  for (size_t i = 0; i < recordingCount_; ++i) {
    const SegmentRecording& recording = recordings_[i];
    if (recording.firstRow != nextRow || recording.frames > totalRows_ - nextRow) {
      throw SegmentError::Corruption(name_ + ": recording " + std::to_string(i) +
                                     " lies outside its rows");
    }
    nextRow += recording.frames;
  }
  if (nextRow != totalRows_)
    throw SegmentError::Corruption(name_ + ": its recordings do not cover its rows");
}

MappedSegment::~MappedSegment() {
  if (base_ != nullptr) munmap(const_cast<uint8_t*>(base_), size_);
}

bool MappedSegment::Intact(const void* begin, size_t bytes) const {
  if (bytes == 0) return true;
  const auto offset = static_cast<size_t>(static_cast<const uint8_t*>(begin) - base_);
  const size_t last = (offset + bytes - 1 - kHeaderBytes) / kSegmentBlockBytes;
  for (size_t b = (offset - kHeaderBytes) / kSegmentBlockBytes; b <= last; ++b) {
    const uint8_t state = states_[b].load(std::memory_order_relaxed);
    if (state == kDamaged || (state == kUnchecked && !CheckBlock(b))) return false;
  }
  return true;
}

bool MappedSegment::CheckBlock(size_t block) const {
  const bool intact =
      XXH3_64bits(base_ + BlockStart(block), BlockLength(block, bodyEnd_)) == sums_[block];
  states_[block].store(intact ? kIntact : kDamaged, std::memory_order_relaxed);
  if (!intact) {
    size_t first = SIZE_MAX;
    firstDamaged_.compare_exchange_strong(first, block, std::memory_order_relaxed);
  }
  return intact;
}

std::optional<size_t> MappedSegment::DamagedBlock() const {
  const size_t block = firstDamaged_.load(std::memory_order_relaxed);
  if (block == SIZE_MAX) return std::nullopt;
  return block;
}

bool MappedSegment::CheckAll() const {
  bool intact = true;
  for (size_t b = 0; b < blocks_; ++b) {
    if (states_[b].load(std::memory_order_relaxed) != kIntact) intact = CheckBlock(b) && intact;
  }
  return intact;
}

FrameView MappedSegment::Rows(size_t i) const {
  const SegmentRecording& r = recordings_[i];
  const uint8_t* rows = rows_ + r.firstRow * kStoredBands;
  if (!Intact(rows, size_t{r.frames} * kStoredBands)) return FrameView();
  return FrameView(rows, r.frames, kStoredBands, kStoredFirstBand);
}

PostingRange MappedSegment::Find(uint64_t key) const {
  return InSlot(SlotOfKey(key, directoryBits_, rowBits_));
}

PostingRange MappedSegment::InSlot(const KeySlot& slot) const {
  const uint32_t* bounds = directory_ + slot.slot;
  if (!Intact(bounds, 2 * sizeof(uint32_t))) return PostingRange{};
  const uint32_t* begin = entries_ + bounds[0];
  const uint32_t* end = entries_ + bounds[1];
  if (!Intact(begin, static_cast<size_t>(end - begin) * sizeof(uint32_t))) return PostingRange{};
  if (begin == end) return PostingRange{};
  // Most slots of a large segment hold one key's run alone (a slot per four
  // to eight postings, and no more keys of two steps, 22 bits, than slots
  // from 2^25 postings on): a run that starts or ends its slot is known from
  // the slot's first or last posting, without a binary search whose every
  // step is a cache miss in a long run.
  const uint32_t* first =
      PostingResidual(*begin, rowBits_) >= slot.residual
          ? begin
          : std::lower_bound(begin, end, PackPosting(slot.residual, 0, rowBits_));
  const uint32_t* last =
      rowBits_ == 32 || PostingResidual(end[-1], rowBits_) <= slot.residual
          ? end
          : std::lower_bound(first, end, PackPosting(slot.residual + 1, 0, rowBits_));
  return PostingRange{first, last, rowBits_};
}

void MappedSegment::ExpectCold() {
  if (guard_) cold_.store(true, std::memory_order_relaxed);
}

void MappedSegment::AdviseBlocks(size_t first, size_t last) const {
  static const auto kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t begin = BlockStart(first) / kPage * kPage;
  const size_t end = BlockStart(last) + BlockLength(last, bodyEnd_);
  // Advice only: should it fail, the pages are faulted in as they are read.
  (void)madvise(const_cast<uint8_t*>(base_) + begin, end - begin, MADV_WILLNEED);
}

void MappedSegment::ReadAhead(const uint64_t* keys, size_t count) const {
  thread_local std::vector<size_t> blocks;
  thread_local std::vector<KeySlot> slots;
  const auto blockOf = [this](const void* at) {
    return (static_cast<size_t>(static_cast<const uint8_t*>(at) - base_) - kHeaderBytes) /
           kSegmentBlockBytes;
  };
  const auto wanted = [&](const void* begin, const void* end) {
    for (size_t b = blockOf(begin); b <= blockOf(end); ++b) {
      if (states_[b].load(std::memory_order_relaxed) == kUnchecked) blocks.push_back(b);
    }
  };
  // The blocks wanted, in order, asked for in runs of neighbours.
  const auto advise = [&] {
    std::sort(blocks.begin(), blocks.end());
    for (size_t i = 0; i < blocks.size();) {
      size_t j = i + 1;
      while (j < blocks.size() && blocks[j] <= blocks[j - 1] + 1) ++j;
      AdviseBlocks(blocks[i], blocks[j - 1]);
      i = j;
    }
    blocks.clear();
  };
  slots.resize(count);
  for (size_t i = 0; i < count; ++i) {
    slots[i] = SlotOfKey(keys[i], directoryBits_, rowBits_);
    wanted(directory_ + slots[i].slot, directory_ + slots[i].slot + 1);
  }
  advise();
  // Each directory entry waits here for its pages, all of them already on
  // their way; a damaged one is left for InSlot to refuse.
  for (size_t i = 0; i < count; ++i) {
    const uint32_t* bounds = directory_ + slots[i].slot;
    if (!Intact(bounds, 2 * sizeof(uint32_t)) || bounds[0] >= bounds[1] ||
        bounds[1] > entryCount_) {
      continue;
    }
    wanted(entries_ + bounds[0], entries_ + bounds[1] - 1);
  }
  advise();
}

void MappedSegment::WarmUp(const std::atomic<bool>& stop) const {
  // 8 MiB a step; the next step is asked for before this one is checked,
  // so that the disk reads on while the blocks are hashed.
  constexpr size_t kStepBlocks = 512;
  const size_t first =
      (static_cast<size_t>(reinterpret_cast<const uint8_t*>(directory_) - base_) - kHeaderBytes) /
      kSegmentBlockBytes;
  const size_t last = blocks_ - 1;  // the postings end the body
  if (first <= last) AdviseBlocks(first, std::min(last, first + kStepBlocks - 1));
  for (size_t step = first; step <= last; step += kStepBlocks) {
    if (stop.load(std::memory_order_relaxed)) return;
    const size_t next = step + kStepBlocks;
    if (next <= last) AdviseBlocks(next, std::min(last, next + kStepBlocks - 1));
    for (size_t b = step; b <= std::min(last, next - 1); ++b) {
      if (states_[b].load(std::memory_order_relaxed) == kUnchecked) CheckBlock(b);
    }
  }
  cold_.store(false, std::memory_order_relaxed);
}

void MappedSegment::FindAll(const uint64_t* keys, size_t count, PostingRange* found) const {
  if (Cold()) ReadAhead(keys, count);
  // Each lookup reads a directory entry and then a slot, both mostly cache
  // misses in a large segment: the directory entries are loaded kAhead
  // lookups early and both ends of the slots kAhead / 2 early (InSlot tells
  // a run that fills its slot from its ends), so that the misses of
  // many lookups overlap instead of following one another.
  constexpr size_t kAhead = 16;
  thread_local std::vector<KeySlot> slots;
  slots.resize(count);
  for (size_t i = 0; i < count + kAhead; ++i) {
    if (i < count) {
      slots[i] = SlotOfKey(keys[i], directoryBits_, rowBits_);
      __builtin_prefetch(directory_ + slots[i].slot);
    }
    if (i >= kAhead / 2 && i - kAhead / 2 < count) {
      const uint32_t* bounds = directory_ + slots[i - kAhead / 2].slot;
      __builtin_prefetch(entries_ + bounds[0]);
      if (bounds[1] > bounds[0]) __builtin_prefetch(entries_ + bounds[1] - 1);
    }
    if (i >= kAhead) found[i - kAhead] = InSlot(slots[i - kAhead]);
  }
  BoundScratch(slots);
}

}  // namespace klyra::server
