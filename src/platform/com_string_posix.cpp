// BSTRs laid out as on Windows (a 32-bit byte length, then the characters and
// a zero character) and a fixed Windows-1252 code page, so that results do not
// depend on the process locale.
#include <cstdlib>
#include <cstring>

#include "platform/com_string.h"

namespace klyra::platform {
namespace {

constexpr size_t kPrefixSize = sizeof(uint32_t);

// Characters of bytes 0x80 to 0x9F; the five bytes the code page leaves
// undefined map to the control character of the same value, as on Windows.
constexpr KlyraOleChar kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

KlyraOleChar CharFromByte(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

char ByteFromChar(KlyraOleChar c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

unsigned char* PrefixOf(KlyraBstr text) {
  return reinterpret_cast<unsigned char*>(text) - kPrefixSize;
}

}  // namespace

KlyraBstr AllocateBstr(const KlyraOleChar* chars, uint32_t length) {
  if (length > (UINT32_MAX - kPrefixSize - sizeof(KlyraOleChar)) / sizeof(KlyraOleChar)) {
    return nullptr;
  }
  const uint32_t bytes = length * static_cast<uint32_t>(sizeof(KlyraOleChar));
  auto* block =
      static_cast<unsigned char*>(std::malloc(kPrefixSize + bytes + sizeof(KlyraOleChar)));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &bytes, kPrefixSize);
  auto* text = reinterpret_cast<KlyraBstr>(block + kPrefixSize);
  if (chars != nullptr) std::memcpy(text, chars, bytes);
  text[length] = 0;
  return text;
}

void FreeBstr(KlyraBstr text) {
  if (text != nullptr) std::free(PrefixOf(text));
}

uint32_t BstrByteLength(KlyraBstr text) {
  if (text == nullptr) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, PrefixOf(text), kPrefixSize);
  return bytes;
}

int32_t WideToAnsi(const KlyraOleChar* chars, int32_t length, char* out, int32_t size) {
  if (length <= 0) return 0;
  if (out == nullptr) return length;
  if (size < length) return 0;
  for (int32_t i = 0; i < length; ++i) out[i] = ByteFromChar(chars[i]);
  return length;
}

int32_t AnsiToWide(const char* text, int32_t length, KlyraOleChar* out, int32_t size) {
  if (length <= 0) return 0;
  if (out == nullptr) return length;
  if (size < length) return 0;
  for (int32_t i = 0; i < length; ++i) out[i] = CharFromByte(static_cast<unsigned char>(text[i]));
  return length;
}

}  // namespace klyra::platform
