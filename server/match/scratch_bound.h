// How much of a query's per-thread scratch a thread keeps for its next query.
// In: a thread_local buffer after the query that used it; out: the same
// buffer, freed when a large query grew it past kKeptScratchBytes. Each
// buffer belongs to its thread; call only from that thread.
#pragma once

#include <cstddef>
#include <vector>

namespace klyra::server {

// A query's lookups and vote keys within the first stage's budget (200,000
// votes: 1.6 MB of keys) stay under this, so normal queries reuse their
// memory; the retry's budget and a query at the 4,000-frame bound grow them
// past it (8 MB of keys), and without this a thread held 14-15 MiB after one
// such query on the demo catalogue (the run: 44 MB, 706 MB more at
// 16 threads). Freed buffers of this size are mappings of their own (the
// node fixes malloc's mapping threshold at 256 KiB), so they go back to the
// system at once.
constexpr size_t kKeptScratchBytes = size_t{4} << 20;

template <typename T>
void BoundScratch(std::vector<T>& buffer) {
  if (buffer.capacity() * sizeof(T) > kKeptScratchBytes) std::vector<T>().swap(buffer);
}

}  // namespace klyra::server
