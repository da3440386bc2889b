// Immutable index segments in files. SegmentWriter streams recordings' rows
// into an open, empty file and then builds the postings beside them;
// MappedSegment maps such a file read-only and serves lookups from it. File:
// a 128-byte header (sizes, key steps, a checksum of itself and one of the
// body), the stored rows, the recordings table, the directory of slot
// starts and the packed postings (posting_coding.h), each posting list
// sorted. A writer is used by one thread; a MappedSegment by any number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/match/index_segment.h"
#include "server/match/truncation_guard.h"

namespace klyra::server {

// A segment file that cannot be written, or read back as written.
class SegmentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SegmentLayout {
  int keySteps = 3;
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
  // Builds the postings and writes the header; the file is on disk (fsync)
  // when it returns. Raises SegmentError.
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
  // header and body checksums, its key steps and that every offset, row and
  // posting in it stays inside it. Raises SegmentError, naming `name`, for
  // any damage and for a file that is not a regular one. A segment of at
  // most copyUpToBytes is copied into memory of its own; a larger one is
  // mapped, and a cut to its file underneath makes it read as empty
  // (TruncationGuard) instead of faulting.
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
  FrameView Rows(size_t i) const override;
  PostingRange Find(uint64_t key) const override;
  size_t Entries() const override { return entryCount_; }
  uint64_t TotalRows() const override { return totalRows_; }
  size_t Bytes() const override { return size_; }
  // The mapped file was cut short while in use: the segment reads as empty.
  bool Truncated() const { return guard_ && guard_->Damaged(); }

 private:
  MappedSegment() = default;
  void CheckTables(const std::string& name) const;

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
  std::unique_ptr<TruncationGuard> guard_;  // mapped segments only
};

}  // namespace klyra::server
