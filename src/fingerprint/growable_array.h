// The signal code's own growable arrays: data, capacity and size. In: values
// appended at the end; out: a contiguous array owned by the object. Growth
// reallocates to twice the size needed; removing a prefix shifts the rest to
// the front. Addresses stay valid until the next Append or destruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace klyra {

template <typename T>
class GrowableArray {
 public:
  explicit GrowableArray(size_t initialCapacity)
      : data_(new T[initialCapacity]), capacity_(initialCapacity) {}

  void Append(const T* values, size_t count) {
    if (size_ + count > capacity_) {
      const size_t capacity = 2 * (size_ + count);
      std::unique_ptr<T[]> grown(new T[capacity]);
      if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_ * sizeof(T));
      data_ = std::move(grown);
      capacity_ = capacity;
    }
    if (count != 0) std::memcpy(data_.get() + size_, values, count * sizeof(T));
    size_ += count;
  }

  void RemovePrefix(size_t count) {
    if (count >= size_) {
      size_ = 0;
      return;
    }
    std::memmove(data_.get(), data_.get() + count, (size_ - count) * sizeof(T));
    size_ -= count;
  }

  const T* Data() const { return data_.get(); }
  size_t Size() const { return size_; }

 private:
  std::unique_ptr<T[]> data_;
  size_t capacity_;
  size_t size_ = 0;
};

using FloatBuffer = GrowableArray<float>;
using ByteBuffer = GrowableArray<uint8_t>;

}  // namespace klyra
