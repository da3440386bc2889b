// The 2048-character message buffer of every object that runs guarded
// operations. In: printf-style formats with outside text passed as arguments;
// out: a terminated text, cut to fit, that keeps the last message written.
#pragma once

#include <cstddef>

namespace klyra {

class ErrorText {
 public:
  static constexpr size_t kSize = 2048;

  ErrorText() { text_[0] = '\0'; }
  // Formats into the buffer; longer messages are cut and always terminated.
  void Format(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  const char* Text() const { return text_; }

 private:
  char text_[kSize];
};

}  // namespace klyra
