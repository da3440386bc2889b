// Offset votes of one query: a count per (recording, frame offset) key in an
// open-addressing table that grows as needed and is cleared in time
// proportional to what was touched. In: keys from Vote; out: the keys with
// their counts. One counter serves one query at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace klyra::server {

class VoteCounter {
 public:
  struct Tally {
    uint64_t key;
    uint32_t count;
  };

  VoteCounter() : slots_(kInitialSlots) {}

  void Vote(uint64_t key) {
    if ((used_.size() + 1) * 2 > slots_.size()) Grow();
    Slot& slot = Find(key);
    if (slot.count == 0) {
      slot.key = key;
      used_.push_back(static_cast<uint32_t>(&slot - slots_.data()));
    }
    ++slot.count;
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
    while (slots_[i].count != 0) {
      if (slots_[i].key == key) return slots_[i].count;
      i = (i + 1) & (slots_.size() - 1);
    }
    return 0;
  }

  // Every key voted for since the last Clear, with its count.
  std::vector<Tally> Tallies() const {
    std::vector<Tally> tallies;
    tallies.reserve(used_.size());
    for (const uint32_t i : used_) tallies.push_back(Tally{slots_[i].key, slots_[i].count});
    return tallies;
  }

  void Clear() {
    for (const uint32_t i : used_) slots_[i] = Slot{};
    used_.clear();
  }

 private:
  struct Slot {
    uint64_t key = 0;
    uint32_t count = 0;
  };
  static constexpr size_t kInitialSlots = 1 << 14;

  static uint64_t Mix(uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return key;
  }

  Slot& Find(uint64_t key) {
    size_t i = Mix(key) & (slots_.size() - 1);
    while (slots_[i].count != 0 && slots_[i].key != key) i = (i + 1) & (slots_.size() - 1);
    return slots_[i];
  }

  void Grow() {
    const std::vector<Tally> tallies = Tallies();
    slots_.assign(slots_.size() * 2, Slot{});
    used_.clear();
    for (const Tally& tally : tallies) {
      Slot& slot = Find(tally.key);
      slot = Slot{tally.key, tally.count};
      used_.push_back(static_cast<uint32_t>(&slot - slots_.data()));
    }
  }

  std::vector<Slot> slots_;
  std::vector<uint32_t> used_;
};

}  // namespace klyra::server
