#include "server/match/fresh_segment.h"

#include "server/match/index_key.h"

namespace klyra::server {

void FreshSegment::Add(const SegmentRecording& recording, const FrameView& rows) {
  SegmentRecording stored = recording;
  stored.firstRow = rows_;
  stored.frames = static_cast<uint32_t>(rows.Frames());
  auto bands = std::make_unique<std::vector<uint8_t>>(StoredBands(rows));
  const FrameView view(bands->data(), rows.Frames(), kStoredBands, kStoredFirstBand);
  const IndexKeys keyed(view, keySteps_);
  const size_t keys = keyed.Count();
  for (size_t t = 0; t < keys; ++t)
    postings_[keyed.Key(t)].push_back(static_cast<uint32_t>(rows_ + t));
  entries_ += keys;
  rows_ += rows.Frames();
  recordings_.push_back(stored);
  stored_.push_back(std::move(bands));
}

FrameView FreshSegment::Rows(size_t i) const {
  return FrameView(stored_[i]->data(), recordings_[i].frames, kStoredBands, kStoredFirstBand);
}

PostingRange FreshSegment::Find(uint64_t key) const {
  const auto found = postings_.find(key);
  if (found == postings_.end()) return PostingRange{};
  const std::vector<uint32_t>& rows = found->second;
  return PostingRange{rows.data(), rows.data() + rows.size(), 32};
}

size_t FreshSegment::Bytes() const {
  // Rows, postings, and about 48 bytes of hash-table node per key.
  return rows_ * kStoredBands + entries_ * sizeof(uint32_t) + postings_.size() * 48 +
         recordings_.size() * sizeof(SegmentRecording);
}

}  // namespace klyra::server
