// An owned copy of an 8-bit zero-terminated text, or none (null). Used for
// every text the library keeps: ids, tags, record fields, host names.
#pragma once

#include <cstring>
#include <memory>

namespace klyra {

class OwnedText {
 public:
  OwnedText() = default;
  explicit OwnedText(const char* text) { Set(text); }
  OwnedText(const OwnedText& other) { Set(other.Get()); }
  OwnedText& operator=(const OwnedText& other) {
    if (this != &other) Set(other.Get());
    return *this;
  }

  // Replaces the value with a copy of text; null leaves no value.
  void Set(const char* text) {
    if (text == nullptr) {
      text_.reset();
      return;
    }
    const size_t size = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[size]);
    std::memcpy(copy.get(), text, size);
    text_ = std::move(copy);
  }
  const char* Get() const { return text_.get(); }
  bool IsSet() const { return text_ != nullptr; }

 private:
  std::unique_ptr<char[]> text_;
};

}  // namespace klyra
