// Immutable index segments in files. SegmentWriter streams recordings' rows
// into an open, empty file and then builds the postings beside them;
// MappedSegment maps such a file read-only and serves lookups from it,
// checking each block of the file against its checksum the first time a
// lookup reads it. A writer is used by one thread; a MappedSegment by any
// number.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/match/index_key.h"
#include "server/match/index_segment.h"
#include "server/match/posting_coding.h"
#include "server/match/segment_error.h"
#include "server/match/truncation_guard.h"

namespace klyra::server {

// The file, in the byte order of the machine that wrote it (segments are a
// node's own, never copied between machines):
//
//   0      128                   align 8                                  align 8
//   +------+-----------+---------+------------+-------------+-----------+--------+
//   |header| rows      | padding | recordings | directory   | postings  | block  |
//   |      | 7 B a     | 0-7 B   | 32 B each  | 4 B a slot, | 4 B each  | sums,  |
//   |      | frame     | zero    |            | slots + 1   |           | 8 B    |
//   +------+-----------+---------+------------+-------------+-----------+--------+
//          |<---------- the body, in blocks of kSegmentBlockBytes ------>|  each
//          (the last one shorter); block b's XXH3 is block sum b
//
// Header (kSegmentHeaderBytes; bytes past 120 zero):
//
//   +0   magic "KLYRASEG"    8        +56  recordingsOffset          8
//   +8   version (2)         4        +64  directoryOffset           8
//   +12  keySteps            4        +72  entriesOffset             8
//   +16  recordings          8        +80  sumsOffset (end of body)  8
//   +24  rows                8        +88  fileSize                  8
//   +32  entries (postings)  8        +96  blockBytes                4
//   +40  directoryBits       4        +100 zero                      4
//   +44  rowBits             4        +104 sumsChecksum: XXH3 of the block sums  8
//   +48  rowsOffset (128)    8        +112 headerChecksum: XXH3 of bytes 0-111   8
//
// Rows: each recording's frames in turn, bands kStoredFirstBand ..
// kStoredFirstBand + kStoredBands - 1 of a frame one byte each. Recordings:
// the SegmentRecording structs (index_segment.h) in row order. Directory:
// slot s (a key's top directoryBits, posting_coding.h) holds the postings
// [directory[s], directory[s + 1]). Postings: 32 bits each, sorted within
// their slot so that one key's rows are one run:
//
//   31                        rowBits   rowBits - 1             0
//   +-----------------------------------+-------------------------+
//   | key residual (32 - rowBits bits)  | row in the segment      |
//   +-----------------------------------+-------------------------+
//
// Open checks the header, the block sums and the blocks of the recordings
// table (every query and the owner's start read the table); any other block
// is checked when a lookup first reads it, so that a node starts without
// reading its index. A block that fails is never served: lookups into it
// find nothing, and the segment reports itself damaged for its owner to
// rebuild.
constexpr size_t kSegmentHeaderBytes = 128;
// 16 KiB: a slot's postings lie in one block or two, a recording's rows for
// a candidate in a few; hashing one costs about 1 us, and the sums take
// 1/2048 of the file (6 MB at 100,000 recordings).
constexpr size_t kSegmentBlockBytes = size_t{16} << 10;

struct SegmentLayout {
  KeyRecipe keys;
  // Postings of one key beyond PostingListLimit(rows, maxPostings) are
  // dropped at build: such keys (silence, steady tones) are skipped by every
  // query anyway.
  size_t maxPostings = 4096;
};

// Rows a segment may hold: 2^30, so that a posting keeps two bits or more
// of its key beside the row.
constexpr uint64_t kMaxSegmentRows = uint64_t{1} << 30;

class SegmentWriter {
 public:
  // fd: open for reading and writing, empty; the caller closes it.
  SegmentWriter(int fd, SegmentLayout layout);
  SegmentWriter(const SegmentWriter&) = delete;
  SegmentWriter& operator=(const SegmentWriter&) = delete;

  // Appends a recording (its firstRow and frames are set here) and its rows
  // (any stride holding bands kStoredFirstBand onwards). Raises SegmentError.
  void Add(const SegmentRecording& recording, const FrameView& rows);
  uint64_t Rows() const { return rows_; }
  size_t Recordings() const { return recordings_.size(); }
  // Builds the postings, sums the blocks and writes the header; the file is
  // on disk (fsync) when it returns. Raises SegmentError.
  void Finish();

 private:
  void FlushRows();

  int fd_;
  SegmentLayout layout_;
  std::vector<SegmentRecording> recordings_;
  std::vector<uint8_t> pending_;
  uint64_t rows_ = 0;
  uint64_t written_ = 0;  // bytes of rows on file
};

class MappedSegment : public IndexSegment {
 public:
  // Reads the segment in fd (which may be closed afterwards) and checks its
  // header, block sums, recordings table (and that its recordings stay
  // inside its rows) and key steps. Raises SegmentError (kCorruption,
  // kMismatch or kSystem), naming `name`; a file that is not a regular one
  // is kCorruption. A segment of at most copyUpToBytes is copied into memory
  // of its own; a larger one is mapped, and a cut to its file underneath makes it read as
  // empty (TruncationGuard) instead of faulting.
  static std::shared_ptr<MappedSegment> Open(int fd, const std::string& name, int keySteps,
                                             size_t copyUpToBytes = kCopiedSegmentBytes);
  // 256 MiB: the segments of fresh uploads and of the first merges, which
  // are most of a folder's files, cost a read at start and no more memory
  // than their mapped pages would once searched.
  static constexpr size_t kCopiedSegmentBytes = size_t{256} << 20;
  ~MappedSegment() override;
  MappedSegment(const MappedSegment&) = delete;
  MappedSegment& operator=(const MappedSegment&) = delete;

  size_t RecordingCount() const override { return recordingCount_; }
  const SegmentRecording& Recording(size_t i) const override { return recordings_[i]; }
  // No rows when a block of them fails its checksum.
  FrameView Rows(size_t i) const override;
  // Nothing when a block of the slot fails its checksum.
  PostingRange Find(uint64_t key) const override;
  void FindAll(const uint64_t* keys, size_t count, PostingRange* found) const override;
  size_t Entries() const override { return entryCount_; }
  uint64_t TotalRows() const override { return totalRows_; }
  size_t Bytes() const override { return size_; }
  // The mapped file was cut short while in use: the segment reads as empty.
  bool Truncated() const { return guard_ && guard_->Damaged(); }

  const std::string& Name() const { return name_; }
  // The first block found failing its checksum, if any: the segment must
  // then be rebuilt (what lies in that block is not served).
  std::optional<size_t> DamagedBlock() const;
  // Checks every block not checked yet (for tests and scrubbing); returns
  // whether all are intact.
  bool CheckAll() const;

  // Start-up from a folder: the file may not be in the page cache. Until
  // WarmUp has read it, FindAll first asks the disk for every block a batch
  // of lookups will read (the directory's, then the postings'), all at once,
  // instead of faulting them in one after another. A segment copied into
  // memory is never cold. Call before the segment is shared.
  void ExpectCold();
  bool Cold() const { return cold_.load(std::memory_order_relaxed); }
  // Reads the directory and the postings in file order, checking their
  // blocks, and leaves the segment warm; returns early (still cold) once
  // stop is set. The rows stay lazy: a query reads those of a few
  // candidates only, and they are most of the file. Any thread.
  void WarmUp(const std::atomic<bool>& stop) const;

 private:
  MappedSegment() = default;
  PostingRange InSlot(const KeySlot& slot) const;
  // The cold path of FindAll: the blocks of these slots' directory entries
  // and postings asked for in two rounds.
  void ReadAhead(const uint64_t* keys, size_t count) const;
  // Asks the kernel to read the pages of blocks [first, last] of the body.
  void AdviseBlocks(size_t first, size_t last) const;
  void CheckRecordings() const;

  // Whether bytes [begin, begin + bytes) of the body lie in blocks that
  // match their sums, checking those not checked before.
  bool Intact(const void* begin, size_t bytes) const;
  bool CheckBlock(size_t block) const;

  // Per block: unchecked, intact or damaged. A relaxed load is enough: the
  // state says nothing about other memory, and two threads checking one
  // block at once reach the same answer.
  enum BlockState : uint8_t { kUnchecked = 0, kIntact = 1, kDamaged = 2 };

  std::string name_;
  const uint8_t* base_ = nullptr;
  size_t size_ = 0;
  const uint8_t* rows_ = nullptr;
  const SegmentRecording* recordings_ = nullptr;
  size_t recordingCount_ = 0;
  const uint32_t* directory_ = nullptr;
  const uint32_t* entries_ = nullptr;
  size_t entryCount_ = 0;
  uint64_t totalRows_ = 0;
  int directoryBits_ = 0;
  int rowBits_ = 0;
  const uint64_t* sums_ = nullptr;
  size_t blocks_ = 0;
  size_t bodyEnd_ = 0;
  std::unique_ptr<std::atomic<uint8_t>[]> states_;
  mutable std::atomic<size_t> firstDamaged_{SIZE_MAX};
  std::unique_ptr<TruncationGuard> guard_;  // mapped segments only
  mutable std::atomic<bool> cold_{false};
};

}  // namespace klyra::server
