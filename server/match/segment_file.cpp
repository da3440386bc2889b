#include "server/match/segment_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "server/match/index_key.h"
#include "server/match/posting_coding.h"

namespace klyra::server {
namespace {

constexpr char kMagic[8] = {'K', 'L', 'Y', 'R', 'A', 'S', 'E', 'G'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 128;
constexpr size_t kRowBufferBytes = size_t{1} << 20;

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
  uint64_t fileSize;
  uint64_t bodyChecksum;    // XXH3 of bytes kHeaderBytes .. fileSize
  uint64_t headerChecksum;  // XXH3 of the header up to this field
};
static_assert(sizeof(Header) <= kHeaderBytes, "the header fits its space");

uint64_t HeaderChecksum(const Header& header) {
  return XXH3_64bits(&header, offsetof(Header, headerChecksum));
}

uint64_t Align8(uint64_t value) { return (value + 7) & ~uint64_t{7}; }

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// size bytes of fd from its start into out; a file shorter than its size
// said a moment ago is truncated.
void ReadAt(int fd, void* out, size_t size, const std::string& name) {
  auto* bytes = static_cast<uint8_t*>(out);
  for (size_t done = 0; done < size;) {
    const ssize_t n = pread(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SegmentError(ErrnoText("reading " + name));
    if (n == 0) throw SegmentError(name + " is truncated");
    done += static_cast<size_t>(n);
  }
}

void WriteAt(int fd, const void* data, size_t size, uint64_t offset) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw SegmentError(ErrnoText("writing a segment"));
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
    if (address == MAP_FAILED) throw SegmentError(ErrnoText("mapping a segment being written"));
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
    throw SegmentError("a segment holds at most 2^30 rows");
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
  uint64_t keys = 0;
  for (const SegmentRecording& r : recordings_) keys += KeyCount(r.frames, layout_.keySteps);

  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kVersion;
  header.keySteps = static_cast<uint32_t>(layout_.keySteps);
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
  std::vector<uint32_t> postings(keys);
  {
    const ReadMap rows(fd_, header.recordingsOffset);
    const uint8_t* base = rows.Base();
    const int directoryBits = static_cast<int>(header.directoryBits);
    const int rowBits = static_cast<int>(header.rowBits);
    const auto forEachKey = [&](auto&& visit) {
      for (const SegmentRecording& r : recordings_) {
        const FrameView view(base + kHeaderBytes + r.firstRow * kStoredBands, r.frames,
                             kStoredBands, kStoredFirstBand);
        const IndexKeys keyed(view, layout_.keySteps);
        for (size_t t = 0; t < keyed.Count(); ++t) {
          visit(SlotOfKey(keyed.Key(t), directoryBits, rowBits),
                static_cast<uint32_t>(r.firstRow + t));
        }
      }
    };
    // Counting sort by slot: count, then place.
    forEachKey([&](const KeySlot& key, uint32_t) { ++directory[key.slot + 1]; });
    for (uint64_t s = 0; s < slots; ++s) directory[s + 1] += directory[s];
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
  header.fileSize = header.entriesOffset + entries * sizeof(uint32_t);

  const uint64_t padding = header.recordingsOffset - (kHeaderBytes + rows_ * kStoredBands);
  const uint64_t zero = 0;
  WriteAt(fd_, &zero, padding, kHeaderBytes + rows_ * kStoredBands);
  WriteAt(fd_, recordings_.data(), recordings_.size() * sizeof(SegmentRecording),
          header.recordingsOffset);
  WriteAt(fd_, directory.data(), directory.size() * sizeof(uint32_t), header.directoryOffset);
  WriteAt(fd_, postings.data(), entries * sizeof(uint32_t), header.entriesOffset);
  if (ftruncate(fd_, static_cast<off_t>(header.fileSize)) != 0)
    throw SegmentError(ErrnoText("sizing a segment"));
  {
    const ReadMap body(fd_, header.fileSize);
    header.bodyChecksum = XXH3_64bits(body.Base() + kHeaderBytes, header.fileSize - kHeaderBytes);
  }
  header.headerChecksum = HeaderChecksum(header);
  uint8_t block[kHeaderBytes] = {};
  std::memcpy(block, &header, sizeof header);
  WriteAt(fd_, block, sizeof block, 0);
  if (fsync(fd_) != 0) throw SegmentError(ErrnoText("syncing a segment"));
}

std::shared_ptr<MappedSegment> MappedSegment::Open(int fd, const std::string& name, int keySteps,
                                                   size_t copyUpToBytes) {
  struct stat status {};
  if (fstat(fd, &status) != 0) throw SegmentError(ErrnoText("reading " + name));
  if (!S_ISREG(status.st_mode)) throw SegmentError(name + " is not a regular file");
  const auto size = static_cast<size_t>(status.st_size);
  if (size < kHeaderBytes) throw SegmentError(name + " is truncated");
  std::shared_ptr<MappedSegment> segment(new MappedSegment());
  if (size <= copyUpToBytes) {
    // A copy of its own: nothing done to the file afterwards reaches it.
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) throw SegmentError(ErrnoText("reading " + name));
    segment->base_ = static_cast<const uint8_t*>(address);
    segment->size_ = size;
    ReadAt(fd, address, size, name);
    mprotect(address, size, PROT_READ);
  } else {
    void* address = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (address == MAP_FAILED) throw SegmentError(ErrnoText("mapping " + name));
    segment->base_ = static_cast<const uint8_t*>(address);
    segment->size_ = size;
    segment->guard_ = std::make_unique<TruncationGuard>(address, size);
  }

  Header header{};
  std::memcpy(&header, segment->base_, sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kVersion ||
      header.headerChecksum != HeaderChecksum(header)) {
    throw SegmentError(name + " has a damaged header");
  }
  const uint64_t slots = uint64_t{1} << std::min<uint32_t>(header.directoryBits, 40);
  // Counts bounded first, so that no product below can wrap.
  if (header.rows > kMaxSegmentRows || header.recordings > size / sizeof(SegmentRecording) ||
      header.entries > size / sizeof(uint32_t) || header.rowsOffset > size ||
      header.recordingsOffset > size || header.directoryOffset > size ||
      header.entriesOffset > size) {
    throw SegmentError(name + " is truncated or its header is inconsistent");
  }
  if (header.fileSize != size || header.rowBits < 1 || header.rowBits > 32 ||
      header.directoryBits < 1 || header.directoryBits > 40 ||
      header.rowsOffset + header.rows * kStoredBands > header.recordingsOffset ||
      header.recordingsOffset + header.recordings * sizeof(SegmentRecording) >
          header.directoryOffset ||
      header.directoryOffset + (slots + 1) * sizeof(uint32_t) > header.entriesOffset ||
      header.entriesOffset + header.entries * sizeof(uint32_t) != size) {
    throw SegmentError(name + " is truncated or its header is inconsistent");
  }
  if (XXH3_64bits(segment->base_ + kHeaderBytes, size - kHeaderBytes) != header.bodyChecksum)
    throw SegmentError(name + " fails its checksum");
  if (header.keySteps != static_cast<uint32_t>(keySteps))
    throw SegmentError(name + " was built with other index keys");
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
  segment->CheckTables(name);
  return segment;
}

// Every value that a lookup follows stays inside the segment: a file that
// was written otherwise (by hand, or with a checksum made to fit) is refused
// here instead of read out of bounds later.
void MappedSegment::CheckTables(const std::string& name) const {
  uint64_t nextRow = 0;
  for (size_t i = 0; i < recordingCount_; ++i) {
    const SegmentRecording& recording = recordings_[i];
    if (recording.firstRow != nextRow || recording.frames > totalRows_ - nextRow) {
      throw SegmentError(name + ": recording " + std::to_string(i) + " lies outside its rows");
    }
    nextRow += recording.frames;
  }
  if (nextRow != totalRows_) throw SegmentError(name + ": its recordings do not cover its rows");
  const uint64_t slots = uint64_t{1} << directoryBits_;
  if (directory_[0] != 0 || directory_[slots] != entryCount_) {
    throw SegmentError(name + ": its directory does not span its postings");
  }
  for (uint64_t slot = 0; slot < slots; ++slot) {
    if (directory_[slot] > directory_[slot + 1]) {
      throw SegmentError(name + ": directory slot " + std::to_string(slot) + " runs backwards");
    }
  }
  for (size_t e = 0; e < entryCount_; ++e) {
    if (PostingRow(entries_[e], rowBits_) >= totalRows_) {
      throw SegmentError(name + ": posting " + std::to_string(e) + " names a row beyond its rows");
    }
  }
}

MappedSegment::~MappedSegment() {
  if (base_ != nullptr) munmap(const_cast<uint8_t*>(base_), size_);
}

FrameView MappedSegment::Rows(size_t i) const {
  const SegmentRecording& r = recordings_[i];
  return FrameView(rows_ + r.firstRow * kStoredBands, r.frames, kStoredBands, kStoredFirstBand);
}

PostingRange MappedSegment::Find(uint64_t key) const {
  const KeySlot slot = SlotOfKey(key, directoryBits_, rowBits_);
  const uint32_t* begin = entries_ + directory_[slot.slot];
  const uint32_t* end = entries_ + directory_[slot.slot + 1];
  const uint32_t* first = std::lower_bound(begin, end, PackPosting(slot.residual, 0, rowBits_));
  const uint32_t* last = first;
  while (last != end && PostingResidual(*last, rowBits_) == slot.residual) ++last;
  return PostingRange{first, last, rowBits_};
}

}  // namespace klyra::server
