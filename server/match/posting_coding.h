// How a segment file codes its postings. In: an index key, or a posting's
// residual and row; out: the key's directory slot and residual, or the packed
// 32-bit posting and its parts. A key is mixed to 64 bits; the top
// directoryBits pick its slot and the next residualBits (32 - rowBits) ride
// in the posting beside the row, so that keys sharing a slot are told apart
// without a second word. Pure functions.
#pragma once

#include <cstdint>

namespace klyra::server {

struct KeySlot {
  uint64_t slot;
  uint32_t residual;
};

// A bijective 64-bit mix (splitmix64's finaliser): keys that differ in any
// bit land in unrelated slots.
inline uint64_t MixKey(uint64_t key) {
  key ^= key >> 30;
  key *= 0xbf58476d1ce4e5b9ULL;
  key ^= key >> 27;
  key *= 0x94d049bb133111ebULL;
  key ^= key >> 31;
  return key;
}

// directoryBits in 1 .. 40, rowBits in 1 .. 32.
inline KeySlot SlotOfKey(uint64_t key, int directoryBits, int rowBits) {
  const uint64_t mixed = MixKey(key);
  const int residualBits = 32 - rowBits;
  const uint64_t rest = mixed << directoryBits;
  return KeySlot{mixed >> (64 - directoryBits),
                 residualBits == 0 ? 0u : static_cast<uint32_t>(rest >> (64 - residualBits))};
}

// residual < 2^(32 - rowBits), row < 2^rowBits.
inline uint32_t PackPosting(uint32_t residual, uint32_t row, int rowBits) {
  return rowBits == 32 ? row : (residual << rowBits) | row;
}
inline uint32_t PostingResidual(uint32_t posting, int rowBits) {
  return rowBits == 32 ? 0u : posting >> rowBits;
}
inline uint32_t PostingRow(uint32_t posting, int rowBits) {
  return rowBits == 32 ? posting : posting & ((1u << rowBits) - 1u);
}

// Bits that number rows 0 .. rows - 1 (at least 1).
inline int RowBitsFor(uint64_t rows) {
  int bits = 1;
  while (bits < 64 && (uint64_t{1} << bits) < rows) ++bits;
  return bits;
}

}  // namespace klyra::server
