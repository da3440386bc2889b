#include "server/match/fresh_segment.h"

#include <algorithm>

#include "server/match/index_key.h"
#include "server/match/posting_coding.h"

namespace klyra::server {
namespace {

// The top 32 bits of the mixed key: keys that differ land on different tags
// but for about one pair in 2^32.
uint32_t TagOf(uint64_t key) { return static_cast<uint32_t>(MixKey(key) >> 32); }

}  // namespace

void FreshSegment::Add(const SegmentRecording& recording, const FrameView& rows) {
  SegmentRecording stored = recording;
  stored.firstRow = rows_;
  stored.frames = static_cast<uint32_t>(rows.Frames());
  auto bands = std::make_unique<std::vector<uint8_t>>(StoredBands(rows));
  const FrameView view(bands->data(), rows.Frames(), kStoredBands, kStoredFirstBand);
  const std::vector<std::pair<uint64_t, uint32_t>> indexed = IndexedKeys(view, keys_);
  const size_t keys = indexed.size();
  std::vector<uint64_t> added(keys);
  for (size_t i = 0; i < keys; ++i) {
    added[i] = (uint64_t{TagOf(indexed[i].first)} << 32) |
               static_cast<uint32_t>(rows_ + indexed[i].second);
  }
  std::sort(added.begin(), added.end());
  // Merged from the back, in place: both runs are sorted, and the rows of
  // one tag stay in row order since every new row follows the old ones.
  size_t old = tags_.size();
  // Exactly as large as needed: a doubling capacity would hold up to twice
  // the postings' memory.
  tags_.reserve(old + keys);
  rowsOfTags_.reserve(old + keys);
  tags_.resize(old + keys);
  rowsOfTags_.resize(old + keys);
  for (size_t out = old + keys, next = keys; next > 0;) {
    const auto tag = static_cast<uint32_t>(added[next - 1] >> 32);
    --out;
    if (old > 0 && tags_[old - 1] > tag) {
      --old;
      tags_[out] = tags_[old];
      rowsOfTags_[out] = rowsOfTags_[old];
    } else {
      --next;
      tags_[out] = tag;
      rowsOfTags_[out] = static_cast<uint32_t>(added[next]);
    }
  }
  // The bucket starts, so that a lookup searches a few tags instead of all.
  buckets_.assign(kBuckets + 1, 0);
  for (const uint32_t tag : tags_) ++buckets_[(tag >> (32 - kBucketBits)) + 1];
  for (size_t b = 0; b < kBuckets; ++b) buckets_[b + 1] += buckets_[b];
  entries_ += keys;
  rows_ += rows.Frames();
  recordings_.push_back(stored);
  stored_.push_back(std::move(bands));
}

FrameView FreshSegment::Rows(size_t i) const {
  return FrameView(stored_[i]->data(), recordings_[i].frames, kStoredBands, kStoredFirstBand);
}

PostingRange FreshSegment::Find(uint64_t key) const {
  if (tags_.empty()) return PostingRange{};
  const uint32_t tag = TagOf(key);
  const auto bucket = tags_.begin() + buckets_[tag >> (32 - kBucketBits)];
  const auto tags =
      std::equal_range(bucket, tags_.begin() + buckets_[(tag >> (32 - kBucketBits)) + 1], tag);
  const uint32_t* rows = rowsOfTags_.data();
  return PostingRange{rows + (tags.first - tags_.begin()), rows + (tags.second - tags_.begin()),
                      32};
}

size_t FreshSegment::Bytes() const {
  return rows_ * kStoredBands + entries_ * 2 * sizeof(uint32_t) +
         recordings_.size() * sizeof(SegmentRecording) + buckets_.size() * sizeof(uint32_t);
}

}  // namespace klyra::server
