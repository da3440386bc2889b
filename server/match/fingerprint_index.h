// The inverted index from sub-fingerprint hash to where it occurs. In: per
// recording and phase the hashes of SubFingerprintHashes; out: for a hash the
// list of (recording, quarter-frame position) entries. Not thread-safe on its
// own: the Matcher guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/match/shape_score.h"
#include "server/match/sub_fingerprint.h"

namespace klyra::server {

struct IndexEntry {
  uint32_t recording;  // the Matcher's dense recording number
  uint32_t position4;  // frame * kPhases + phase
};

class FingerprintIndex {
 public:
  FingerprintIndex() : buckets_(size_t{1} << kHashBits) {}

  void Add(uint32_t recording, int phase, const std::vector<uint32_t>& hashes) {
    for (size_t t = 0; t < hashes.size(); ++t) {
      buckets_[hashes[t]].push_back(
          IndexEntry{recording, static_cast<uint32_t>(t * kPhases + static_cast<size_t>(phase))});
    }
    entries_ += hashes.size();
  }

  const std::vector<IndexEntry>& Bucket(uint32_t hash) const { return buckets_[hash]; }
  size_t Entries() const { return entries_; }

 private:
  std::vector<std::vector<IndexEntry>> buckets_;
  size_t entries_ = 0;
};

}  // namespace klyra::server
