/*
 * Copies the text in one pass over its bytes and leaves out those a terminal would act on, so the
 * result is never longer than the input.
 */
#include "terminal_text.h"

namespace klyra::cli {
namespace {

constexpr unsigned char kDelete = 0x7F;
// U+0080 to U+009F in UTF-8: 0xC2 followed by 0x80 to 0x9F.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1First = 0x80, kC1Last = 0x9F;

}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      safe += ' ';
    } else if (c < 0x20 || c == kDelete) {
      continue;
    } else if (c == kC1Lead && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= kC1First &&
               static_cast<unsigned char>(text[i + 1]) <= kC1Last) {
      // Skips the pair's second byte too, which would otherwise be copied as a stray byte.
      ++i;
    } else {
      safe += text[i];
    }
  }
  return safe;
}

}  // namespace klyra::cli
