// Offset votes of one query: a count per (recording, frame offset) key in an
// open-addressing table of one word a slot (key and count), of which a query
// uses as many slots as its votes need, cleared in time proportional to what
// was touched. In: keys from Vote; out: the count of a key, and the keys of
// the most votes. The keys of two votes or more are listed as they reach
// it, so that the top is found without reading every slot again. One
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

  // Every key of a batch, in order, loading each slot a few votes ahead:
  // votes land all over a table larger than the caches, and a vote that
  // waits for its slot costs more than the rest of the query.
  void VoteAll(const std::vector<uint64_t>& keys) {
    Reserve(used_.size() + keys.size());
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i + kAhead < keys.size()) {
        __builtin_prefetch(&slots_[Mix(keys[i + kAhead]) & (active_ - 1)], 1);
      }
      Vote(keys[i]);
    }
  }

  uint32_t Count(uint64_t key) const {
    size_t i = Mix(key) & (active_ - 1);
    while (slots_[i] != 0) {
      if (KeyOf(slots_[i]) == key) return CountOf(slots_[i]);
      i = (i + 1) & (active_ - 1);
    }
    return 0;
  }

  // The n keys of the most votes, most first (of those with the least
  // count among them, the first voted): the keys per count give the least
  // count that makes the n; the keys above it all have two votes or more,
  // and the first voted of the least count are near the start of the keys
  // in voting order, where most keys have one vote.
  std::vector<Tally> Top(size_t n) const {
    std::vector<size_t> ofCount(2, 0);  // keys per count
    ofCount[1] = used_.size() - strong_.size();
    for (const uint32_t i : strong_) {
      const uint32_t count = CountOf(slots_[i]);
      if (count >= ofCount.size()) ofCount.resize(count + 1, 0);
      ++ofCount[count];
    }
    // least: the count of the n-th key; above: keys of more votes.
    uint32_t least = static_cast<uint32_t>(ofCount.size() - 1);
    size_t above = 0;
    for (; least > 1 && above + ofCount[least] < n; --least) above += ofCount[least];
    std::vector<Tally> top;
    for (const uint32_t i : strong_) {
      if (CountOf(slots_[i]) > least) top.push_back(Tally{KeyOf(slots_[i]), CountOf(slots_[i])});
    }
    size_t ties = n > above ? std::min(n - above, ofCount[least]) : 0;
    for (size_t k = 0; ties > 0; ++k) {
      const uint64_t slot = slots_[used_[k]];
      if (CountOf(slot) != least) continue;
      --ties;
      top.push_back(Tally{KeyOf(slot), least});
    }
    std::stable_sort(top.begin(), top.end(),
                     [](const Tally& a, const Tally& b) { return a.count > b.count; });
    return top;
  }

  void Clear() {
    for (const uint32_t i : used_) slots_[i] = 0;
    used_.clear();
    strong_.clear();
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
    active_ = kInitialSlots;
    std::vector<uint32_t>().swap(used_);
    std::vector<uint32_t>().swap(strong_);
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

  // The table has room for the key (Reserve).
  void Vote(uint64_t key) {
    uint64_t& slot = Find(key);
    if (slot == 0) {
      slot = key << kCountBits;
      used_.push_back(static_cast<uint32_t>(&slot - slots_.data()));
    }
    if (CountOf(++slot) == 2) strong_.push_back(static_cast<uint32_t>(&slot - slots_.data()));
  }

  uint64_t& Find(uint64_t key) {
    size_t i = Mix(key) & (active_ - 1);
    while (slots_[i] != 0 && KeyOf(slots_[i]) != key) i = (i + 1) & (active_ - 1);
    return slots_[i];
  }

  // A query uses the first slots of the table, at least twice as many as
  // its keys can fill, sized once for a batch: the table may be larger than
  // a query needs (up to what ClearKeeping keeps, or a second stage of
  // 1,000,000 votes, 2 to 4 million slots, until then), and votes spread
  // over all of it would miss the caches.
  void Reserve(size_t keys) {
    size_t active = kInitialSlots;
    while (active < 2 * keys) active *= 2;
    if (used_.empty()) {
      active_ = active;
      if (slots_.size() < active_) slots_.resize(active_, 0);
    } else if (active > active_) {
      Rehash(active);
    }
  }

  void Rehash(size_t active) {
    std::vector<uint64_t> old;
    old.reserve(used_.size());
    for (const uint32_t i : used_) {
      old.push_back(slots_[i]);
      slots_[i] = 0;
    }
    active_ = active;
    if (slots_.size() < active_) slots_.resize(active_, 0);
    used_.clear();
    strong_.clear();
    for (const uint64_t entry : old) {
      uint64_t& slot = Find(KeyOf(entry));
      slot = entry;
      used_.push_back(static_cast<uint32_t>(&slot - slots_.data()));
      if (CountOf(entry) >= 2) strong_.push_back(used_.back());
    }
  }

  std::vector<uint64_t> slots_;    // zero beyond the used ones
  size_t active_ = kInitialSlots;  // the slots in use: a power of two
  std::vector<uint32_t> used_;     // slots in the order their keys were first voted
  std::vector<uint32_t> strong_;   // slots of two votes or more
};

}  // namespace klyra::server
