// One part of the matcher's index: recordings, their stored rows and the
// postings from index key to row. In: a key; out: the rows (numbered across
// the segment's recordings, which lie end to end) where it occurs, and per
// row the recording and its fingerprint. Segments are immutable once built
// (FreshSegment grows, under the Matcher's lock); reads are thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/match/fingerprint_frames.h"

namespace klyra::server {

// One recording of a segment: its catalogue numbers and where its rows are.
// 32 bytes, as the segment file stores it.
// The postings of one key in one segment, packed as posting_coding.h codes
// them (rowBits 32: plain rows). Points into the segment, valid while it is.
struct PostingRange {
  const uint32_t* first = nullptr;
  const uint32_t* last = nullptr;
  int rowBits = 32;
  size_t Size() const { return static_cast<size_t>(last - first); }
  uint32_t RowMask() const { return rowBits == 32 ? ~0u : (1u << rowBits) - 1u; }
  uint32_t Row(const uint32_t* posting) const { return *posting & RowMask(); }
};

// The longest posting list a segment of `rows` rows keeps and a query reads
// from it: a key that common (silence, a steady tone) tells little. `least`
// holds up to 2^25 rows (about 280 hours of one array); beyond, the bound
// grows with the segment, so that what a query finds does not depend on how
// the segments were cut and merged (a bound fixed per segment drops ever more
// keys as segments grow).
inline size_t PostingListLimit(uint64_t rows, size_t least) {
  constexpr double kRowsAtLeast = double(uint64_t{1} << 25);
  return static_cast<size_t>(static_cast<double>(least) *
                             std::max(1.0, static_cast<double>(rows) / kRowsAtLeast));
}

struct SegmentRecording {
  int64_t recordingId = 0;
  int64_t songId = 0;
  uint64_t firstRow = 0;  // rows of earlier recordings
  int32_t ordinal = 1;
  uint32_t frames = 0;
};
static_assert(sizeof(SegmentRecording) == 32, "stored as 32 bytes");

class IndexSegment {
 public:
  virtual ~IndexSegment() = default;

  virtual size_t RecordingCount() const = 0;
  virtual const SegmentRecording& Recording(size_t i) const = 0;
  // Rows of recording i: kStoredBands bands each.
  virtual FrameView Rows(size_t i) const = 0;
  // The postings of key: the rows at which it occurs.
  virtual PostingRange Find(uint64_t key) const = 0;
  // The postings of keys[0 .. count - 1] into found[0 .. count - 1]. A
  // segment file overlaps the lookups' memory reads.
  virtual void FindAll(const uint64_t* keys, size_t count, PostingRange* found) const {
    for (size_t i = 0; i < count; ++i) found[i] = Find(keys[i]);
  }
  virtual size_t Entries() const = 0;
  virtual uint64_t TotalRows() const = 0;
  // Bytes of index and rows the segment keeps (mapped or on the heap).
  virtual size_t Bytes() const = 0;

  // The recording holding row (a row below TotalRows).
  size_t RecordingOfRow(uint64_t row) const {
    size_t low = 0, high = RecordingCount();
    while (high - low > 1) {
      const size_t mid = (low + high) / 2;
      if (Recording(mid).firstRow <= row) {
        low = mid;
      } else {
        high = mid;
      }
    }
    return low;
  }
};

}  // namespace klyra::server
