/*
 * Converts texts between BSTRs and 8-bit strings. Each direction first asks the platform call for
 * the needed size, then allocates and converts into the new buffer.
 */
#include "com/bstr_text.h"

#include <cstring>
#include <limits>

#include "platform/com_string.h"

namespace klyra::com {
namespace {

// The conversion calls take their lengths as int32_t, so longer texts cannot be passed on.
constexpr size_t kLongestText = std::numeric_limits<int32_t>::max();

size_t CharsUpToZero(const KlyraOleChar* chars) {
  size_t length = 0;
  while (chars[length] != 0) ++length;
  return length;
}

}  // namespace

BstrText::BstrText(KlyraBstr text) {
  if (text == nullptr) return;
  // Counting stops at the first zero, so a BSTR holding "ab", a zero and "cd" yields 2 characters.
  const size_t chars = CharsUpToZero(text);
  if (chars > kLongestText) return;
  const auto length = static_cast<int32_t>(chars);
  // An empty text skips the call, because a size of 0 is treated as failure for any other text.
  const int32_t size = length == 0 ? 0 : platform::WideToAnsi(text, length, nullptr, 0);
  if (length > 0 && size == 0) return;
  std::unique_ptr<char[]> converted(new char[static_cast<size_t>(size) + 1]);
  if (size > 0 && platform::WideToAnsi(text, length, converted.get(), size) != size) return;
  converted[static_cast<size_t>(size)] = '\0';
  text_ = std::move(converted);
}

KlyraHResult StoreText(const char* text, KlyraBstr* out) {
  if (out == nullptr) return KLYRA_E_POINTER;
  const size_t bytes = std::strlen(text);
  // A text too long for int32_t is stored as an empty BSTR.
  const int32_t length = bytes > kLongestText ? 0 : static_cast<int32_t>(bytes);
  const int32_t size = platform::AnsiToWide(text, length, nullptr, 0);
  KlyraBstr converted = platform::AllocateBstr(nullptr, static_cast<uint32_t>(size));
  *out = converted;
  if (converted == nullptr) return KLYRA_E_OUTOFMEMORY;
  if (size > 0) platform::AnsiToWide(text, length, converted, size);
  return KLYRA_S_OK;
}

KlyraHResult StoreOptionalText(const char* text, KlyraBstr* out) {
  if (text != nullptr) return StoreText(text, out);
  // S_FALSE replaces only S_OK; a null out address or a failed allocation is still reported.
  const KlyraHResult stored = StoreText("", out);
  return stored == KLYRA_S_OK ? KLYRA_S_FALSE : stored;
}

}  // namespace klyra::com
