// Keeps a read-only shared file mapping from faulting when its file is cut
// short underneath (a SIGBUS on the first read past the new end). In: the
// mapping's range; out: while guarded, a fault inside the range replaces the
// whole range with zero pages and marks it damaged, so reads go on and find
// nothing there. Faults elsewhere go to the handler installed before. Any
// thread; a guard lives no longer than its mapping.
#pragma once

#include <cstddef>

namespace klyra::server {

class TruncationGuard {
 public:
  // Guards [base, base + size); at most kMaxGuarded ranges at once (the
  // range is then left unguarded).
  TruncationGuard(const void* base, size_t size);
  ~TruncationGuard();
  TruncationGuard(const TruncationGuard&) = delete;
  TruncationGuard& operator=(const TruncationGuard&) = delete;

  // The file was cut short while mapped: the range now reads as zeros.
  bool Damaged() const;

  // More live segments than any index holds (merges keep them few).
  static constexpr size_t kMaxGuarded = 4096;

 private:
  int slot_ = -1;
};

}  // namespace klyra::server
