// Offset votes of one query: a count per (recording, frame offset) key in an
// open-addressing table of one word a slot (key and count), that grows as
// needed and is cleared in time proportional to what was touched. In: keys
// from Vote; out: the count of a key, and the keys of the most votes. One
// counter serves one query at a time.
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
  // Keys below 2^kKeyBits (the Matcher's hold a segment number above a
  // diagonal of 33 bits).
  static constexpr int kKeyBits = 44;

  VoteCounter() : slots_(kInitialSlots) {}

  void Vote(uint64_t key) {
    if ((used_.size() + 1) * 2 > slots_.size()) Grow();
    uint64_t& slot = Find(key);
    if (slot == 0) {
      slot = key << kCountBits;
      used_.push_back(static_cast<uint32_t>(&slot - slots_.data()));
    }
    ++slot;
  }

  // Every key of a batch, in order, loading each slot a few votes ahead:
  // votes land all over a table larger than the caches, and a vote that
  // waits for its slot costs more than the rest of the query.
  void VoteAll(const std::vector<uint64_t>& keys) {
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i + kAhead < keys.size()) {
        __builtin_prefetch(&slots_[Mix(keys[i + kAhead]) & (slots_.size() - 1)], 1);
      }
      Vote(keys[i]);
    }
  }

  uint32_t Count(uint64_t key) const {
    size_t i = Mix(key) & (slots_.size() - 1);
    while (slots_[i] != 0) {
      if (KeyOf(slots_[i]) == key) return CountOf(slots_[i]);
      i = (i + 1) & (slots_.size() - 1);
    }
    return 0;
  }

  // The n keys of the most votes (ties: the first voted), most first: the
  // counts are small, so that one pass over them finds the least count that
  // makes the n, and a second keeps the keys that reach it.
  std::vector<Tally> Top(size_t n) const {
    std::vector<size_t> ofCount;  // keys per count
    for (const uint32_t i : used_) {
      const uint32_t count = CountOf(slots_[i]);
      if (count >= ofCount.size()) ofCount.resize(count + 1, 0);
      ++ofCount[count];
    }
    // least: the count of the n-th key; above: keys of more votes.
    uint32_t least = ofCount.empty() ? 0 : static_cast<uint32_t>(ofCount.size() - 1);
    size_t above = 0;
    for (; least > 1 && above + ofCount[least] < n; --least) above += ofCount[least];
    size_t ties = n > above ? n - above : 0;
    std::vector<Tally> top;
    for (const uint32_t i : used_) {
      const uint32_t count = CountOf(slots_[i]);
      if (count > least || (count == least && ties > 0)) {
        if (count == least) --ties;
        top.push_back(Tally{KeyOf(slots_[i]), count});
      }
    }
    std::stable_sort(top.begin(), top.end(),
                     [](const Tally& a, const Tally& b) { return a.count > b.count; });
    return top;
  }

  void Clear() {
    for (const uint32_t i : used_) slots_[i] = 0;
    used_.clear();
  }

  // Slots of the table: what it holds in memory, 8 bytes each.
  size_t Slots() const { return slots_.size(); }

  // Clears the counter and, when a query grew it past what keys distinct
  // keys need, gives its memory back (it grows again as a query needs).
  void ClearKeeping(size_t keys) {
    size_t slots = kInitialSlots;
    while (slots / 2 < keys) slots *= 2;
    if (slots_.size() <= slots) return Clear();
    std::vector<uint64_t>(kInitialSlots).swap(slots_);
    std::vector<uint32_t>().swap(used_);
  }

 private:
  // A slot holds its key above its count; 0 is an empty slot, a used one
  // counts 1 or more. 20 bits: a key gets at most one vote from each list a
  // query reads, and a query reads fewer than 2^20 lists (4,948 probes in
  // each of its segments, fewer than 200).
  static constexpr int kCountBits = 20;
  static_assert(kKeyBits + kCountBits <= 64, "a key and its count share a word");
  static constexpr size_t kInitialSlots = 1 << 14;

  static uint64_t KeyOf(uint64_t slot) { return slot >> kCountBits; }
  static uint32_t CountOf(uint64_t slot) {
    return static_cast<uint32_t>(slot & ((uint64_t{1} << kCountBits) - 1));
  }
  static uint64_t Mix(uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return key;
  }

  uint64_t& Find(uint64_t key) {
    size_t i = Mix(key) & (slots_.size() - 1);
    while (slots_[i] != 0 && KeyOf(slots_[i]) != key) i = (i + 1) & (slots_.size() - 1);
    return slots_[i];
  }

  void Grow() {
    std::vector<uint64_t> old;
    old.reserve(used_.size());
    for (const uint32_t i : used_) old.push_back(slots_[i]);
    slots_.assign(slots_.size() * 2, 0);
    used_.clear();
    for (const uint64_t entry : old) {
      uint64_t& slot = Find(KeyOf(entry));
      slot = entry;
      used_.push_back(static_cast<uint32_t>(&slot - slots_.data()));
    }
  }

  std::vector<uint64_t> slots_;
  std::vector<uint32_t> used_;
};

}  // namespace klyra::server
