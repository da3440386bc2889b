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

#include "server/match/index_key.h"
#include "server/match/index_segment.h"
#include "server/match/posting_coding.h"

namespace klyra::server {

// A segment file that cannot be written, or read back as written.
class SegmentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  // Maps the segment in fd (which may be closed afterwards) and checks its
  // header and body checksums and its key steps. Raises SegmentError, naming
  // `name`, for any damage.
  static std::shared_ptr<MappedSegment> Open(int fd, const std::string& name, int keySteps);
  ~MappedSegment() override;
  MappedSegment(const MappedSegment&) = delete;
  MappedSegment& operator=(const MappedSegment&) = delete;

  size_t RecordingCount() const override { return recordingCount_; }
  const SegmentRecording& Recording(size_t i) const override { return recordings_[i]; }
  FrameView Rows(size_t i) const override;
  PostingRange Find(uint64_t key) const override;
  void FindAll(const uint64_t* keys, size_t count, PostingRange* found) const override;
  size_t Entries() const override { return entryCount_; }
  uint64_t TotalRows() const override { return totalRows_; }
  size_t Bytes() const override { return size_; }

 private:
  MappedSegment() = default;
  PostingRange InSlot(const KeySlot& slot) const;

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
};

}  // namespace klyra::server
