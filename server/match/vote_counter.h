// Offset votes of one query: a count per (recording, frame offset) key. In:
// batches of keys from Vote; out: the count of a key, and the keys of the
// most votes. Each batch is radix-sorted and merged into one array of
// distinct keys in key order, so that counting reads and writes memory in
// sequence instead of scattering increments over a table larger than the
// caches. One counter serves one query at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace klyra::server {

class VoteCounter {
 public:
  struct Tally {
    uint64_t key;
    uint32_t count;
  };
  // One vote for every key of the batch (reordered on return).
  void VoteAll(std::vector<uint64_t>& keys) {
    if (keys.empty()) return;
    Sort(keys);
    // The batch's runs, merged with the counts so far.
    mergedKeys_.clear();
    mergedCounts_.clear();
    size_t old = 0;
    for (size_t i = 0; i < keys.size();) {
      const uint64_t key = keys[i];
      size_t end = i + 1;
      while (end < keys.size() && keys[end] == key) ++end;
      for (; old < keys_.size() && keys_[old] < key; ++old) Keep(keys_[old], counts_[old]);
      uint32_t count = static_cast<uint32_t>(end - i);
      if (old < keys_.size() && keys_[old] == key) count += counts_[old++];
      Keep(key, count);
      i = end;
    }
    for (; old < keys_.size(); ++old) Keep(keys_[old], counts_[old]);
    keys_.swap(mergedKeys_);
    counts_.swap(mergedCounts_);
  }

  uint32_t Count(uint64_t key) const {
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
    return at != keys_.end() && *at == key ? counts_[static_cast<size_t>(at - keys_.begin())] : 0;
  }

  // The n keys of the most votes (ties: the smaller key), most first: the
  // counts are small, so that one pass over them finds the least count that
  // makes the n, and a second keeps the keys that reach it.
  std::vector<Tally> Top(size_t n) const {
    std::vector<size_t> ofCount;  // keys per count
    for (const uint32_t count : counts_) {
      if (count >= ofCount.size()) ofCount.resize(count + 1, 0);
      ++ofCount[count];
    }
    // least: the count of the n-th key; above: keys of more votes.
    uint32_t least = ofCount.empty() ? 0 : static_cast<uint32_t>(ofCount.size() - 1);
    size_t above = 0;
    for (; least > 1 && above + ofCount[least] < n; --least) above += ofCount[least];
    size_t ties = n > above ? n - above : 0;
    std::vector<Tally> top;
    for (size_t i = 0; i < keys_.size(); ++i) {
      const uint32_t count = counts_[i];
      if (count > least || (count == least && ties > 0)) {
        if (count == least) --ties;
        top.push_back(Tally{keys_[i], count});
      }
    }
    std::stable_sort(top.begin(), top.end(),
                     [](const Tally& a, const Tally& b) { return a.count > b.count; });
    return top;
  }

  void Clear() {
    keys_.clear();
    counts_.clear();
  }

 private:
  // Digits of up to 11 bits: a pass's 2,048 counters and as many write
  // positions stay in the first-level cache.
  static constexpr int kDigitBits = 11;

  void Keep(uint64_t key, uint32_t count) {
    mergedKeys_.push_back(key);
    mergedCounts_.push_back(count);
  }

  // Least significant digit first over the bits in which the batch's keys
  // differ from its least: a query's keys span its segments' rows, 27 bits
  // at 10,000 recordings, three passes.
  void Sort(std::vector<uint64_t>& keys) {
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    const uint64_t least = *low;
    const uint64_t span = *high - least;
    int bits = 0;
    while (bits < 64 && (span >> bits) != 0) ++bits;
    const int passes = (bits + kDigitBits - 1) / kDigitBits;
    if (passes == 0) return;
    const int digitBits = (bits + passes - 1) / passes;
    const uint64_t digitMask = (uint64_t{1} << digitBits) - 1;
    buffer_.resize(keys.size());
    std::vector<uint64_t>* from = &keys;
    std::vector<uint64_t>* to = &buffer_;
    for (int pass = 0; pass < passes; ++pass) {
      const int shift = pass * digitBits;
      offsets_.assign(size_t{1} << digitBits, 0);
      for (const uint64_t key : *from) ++offsets_[((key - least) >> shift) & digitMask];
      uint32_t sum = 0;
      for (uint32_t& offset : offsets_) {
        const uint32_t here = offset;
        offset = sum;
        sum += here;
      }
      for (const uint64_t key : *from)
        (*to)[offsets_[((key - least) >> shift) & digitMask]++] = key;
      std::swap(from, to);
    }
    if (from != &keys) keys.swap(buffer_);
  }

  std::vector<uint64_t> keys_;  // distinct, ascending
  std::vector<uint32_t> counts_;
  std::vector<uint64_t> mergedKeys_;
  std::vector<uint32_t> mergedCounts_;
  std::vector<uint64_t> buffer_;
  std::vector<uint32_t> offsets_;
};

}  // namespace klyra::server
