// The index segment that takes new recordings: rows and postings on the
// heap, searchable as soon as Add returns, until the Matcher writes it to a
// segment file and maps that instead. In: recordings' rows; out: lookups as
// any segment. Postings are two sorted arrays side by side, the top 32 bits
// of each mixed key and its row (8 bytes a posting, as compact as a segment
// file's keys tell keys apart); an Add merges its postings in, in time
// proportional to the segment, which is kept small. Add must not run beside
// a read (the Matcher's lock sees to that); rows handed out stay put while
// the segment lives.
#pragma once

#include <memory>
#include <vector>

#include "server/match/index_key.h"
#include "server/match/index_segment.h"

namespace klyra::server {

class FreshSegment : public IndexSegment {
 public:
  explicit FreshSegment(const KeyRecipe& keys) : keys_(keys) {}

  // recording's firstRow and frames are set here; rows of any stride.
  void Add(const SegmentRecording& recording, const FrameView& rows);

  size_t RecordingCount() const override { return recordings_.size(); }
  const SegmentRecording& Recording(size_t i) const override { return recordings_[i]; }
  FrameView Rows(size_t i) const override;
  PostingRange Find(uint64_t key) const override;
  size_t Entries() const override { return entries_; }
  uint64_t TotalRows() const override { return rows_; }
  size_t Bytes() const override;

 private:
  KeyRecipe keys_;
  std::vector<SegmentRecording> recordings_;
  std::vector<std::unique_ptr<std::vector<uint8_t>>> stored_;  // kStoredBands per row
  std::vector<uint32_t> tags_;                                 // sorted
  std::vector<uint32_t> rowsOfTags_;
  // Where each bucket of tags (their top kBucketBits) starts in tags_: a
  // binary search over the whole array misses the cache at every step.
  static constexpr int kBucketBits = 16;
  static constexpr size_t kBuckets = size_t{1} << kBucketBits;
  std::vector<uint32_t> buckets_;
  size_t entries_ = 0;
  uint64_t rows_ = 0;
};

}  // namespace klyra::server
