// An ordered list of COM wrappers that holds one reference to each: a client's
// songs, a song's albums, an album's tracks. Wrapper is a ComObject-based
// class; handed-out pointers carry no reference and stay valid until the
// list is rebuilt or cleared. Never holds a null entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SDKKlyraCom.h"

namespace klyra::com {

template <typename Wrapper>
class WrapperList {
 public:
  WrapperList() = default;
  WrapperList(const WrapperList&) = delete;
  WrapperList& operator=(const WrapperList&) = delete;
  ~WrapperList() { Clear(); }

  // Releases every wrapper in list order and empties the list.
  void Clear() {
    for (Wrapper* wrapper : wrappers_) wrapper->Release();
    wrappers_.clear();
  }

  int32_t Count() const { return static_cast<int32_t>(wrappers_.size()); }

  // S_OK with the wrapper's Interface table in *out, or S_FALSE leaving *out
  // as it was when index is negative or not below the count.
  template <typename Interface>
  KlyraHResult Get(int32_t index, Interface** out) const {
    if (out == nullptr) return KLYRA_E_POINTER;
    if (index < 0 || index >= Count()) return KLYRA_S_FALSE;
    *out = wrappers_[static_cast<size_t>(index)];
    return KLYRA_S_OK;
  }

  // Replaces the list with make(0) .. make(count - 1) in order, skipping null
  // answers (no record at that index). If making one raises, the wrappers made
  // so far are released, the old list stays and the exception passes on.
  template <typename Make>
  void Rebuild(int32_t count, Make&& make) {
    WrapperList fresh;
    fresh.wrappers_.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    for (int32_t index = 0; index < count; ++index) {
      Wrapper* wrapper = make(index);
      if (wrapper != nullptr) fresh.wrappers_.push_back(wrapper);
    }
    Clear();
    wrappers_.swap(fresh.wrappers_);
  }

 private:
  std::vector<Wrapper*> wrappers_;
};

}  // namespace klyra::com
