/*
 * Checks BSTR allocation and the Windows-1252 conversions by direct calls, with no fixture.
 * AllocateBstr, BstrByteLength and FreeBstr are tested as a set, and the tests free the BSTRs they
 * get. WideToAnsi and AnsiToWide work on counted text and return the number of units written, or
 * the number needed when asked with no buffer.
 */
#include "platform/com_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace klyra::platform {
namespace {

TEST(ComStringTest, BstrKeepsByteLengthBeforeAndZeroAfter) {
  const KlyraOleChar chars[] = {'a', 0x00E9, 0, 'z'};  // a zero inside is kept
  KlyraBstr text = AllocateBstr(chars, 4);
  ASSERT_NE(text, nullptr);
  uint32_t prefix = 0;
  // The length lies in the 4 bytes before the pointer handed out: 4 characters of 2 bytes make 8,
  // with the ending zero not counted.
  std::memcpy(&prefix, reinterpret_cast<const unsigned char*>(text) - 4, 4);
  EXPECT_EQ(prefix, 8u);
  EXPECT_EQ(BstrByteLength(text), 8u);
  EXPECT_EQ(std::memcmp(text, chars, sizeof(chars)), 0);
  EXPECT_EQ(text[4], 0);
  FreeBstr(text);
}

TEST(ComStringTest, EmptyAndUnfilledBstrs) {
  KlyraBstr empty = AllocateBstr(nullptr, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(BstrByteLength(empty), 0u);
  EXPECT_EQ(empty[0], 0);
  FreeBstr(empty);
  // A null source with a length gives room to fill in later; only the length and the terminator
  // are checked, not the characters.
  KlyraBstr room = AllocateBstr(nullptr, 3);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(BstrByteLength(room), 6u);
  EXPECT_EQ(room[3], 0);
  FreeBstr(room);
  EXPECT_EQ(BstrByteLength(nullptr), 0u);
  FreeBstr(nullptr);
  EXPECT_EQ(AllocateBstr(nullptr, 0x7FFFFFFFu), nullptr);  // more bytes than a length holds
}

struct CodePageCase {
  KlyraOleChar wide;
  unsigned char byte;
};

// Windows-1252: ASCII and Latin-1 as they are, the 0x80-0x9F block through its
// table (the five undefined bytes as control characters).
const CodePageCase kCodePage[] = {
    {'A', 'A'},     {0x00E9, 0xE9}, {0x00FF, 0xFF}, {0x00A0, 0xA0}, {0x20AC, 0x80},
    {0x201A, 0x82}, {0x0160, 0x8A}, {0x2122, 0x99}, {0x0178, 0x9F}, {0x0081, 0x81},
    {0x009D, 0x9D}, {0x017E, 0x9E}, {0x2014, 0x97}, {0x0001, 0x01}, {0x007F, 0x7F},
};

TEST(ComStringTest, Windows1252BothWays) {
  for (const CodePageCase& c : kCodePage) {
    char byte = 0;
    EXPECT_EQ(WideToAnsi(&c.wide, 1, &byte, 1), 1);
    EXPECT_EQ(static_cast<unsigned char>(byte), c.byte) << std::hex << c.wide;
    KlyraOleChar wide = 0;
    const char in = static_cast<char>(c.byte);
    EXPECT_EQ(AnsiToWide(&in, 1, &wide, 1), 1);
    EXPECT_EQ(wide, c.wide) << std::hex << int{c.byte};
  }
}

TEST(ComStringTest, EveryByteSurvivesTheRoundTrip) {
  std::string bytes;
  // Zero is left out, so 255 bytes go both ways. The trip shows that no two of them share a
  // character; the table above pins down which character a byte gets.
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  const auto length = static_cast<int32_t>(bytes.size());
  std::u16string wide(bytes.size(), u'\0');
  auto* chars = reinterpret_cast<KlyraOleChar*>(wide.data());
  ASSERT_EQ(AnsiToWide(bytes.data(), length, chars, length), length);
  std::string back(bytes.size(), '\0');
  ASSERT_EQ(WideToAnsi(chars, length, back.data(), length), length);
  EXPECT_EQ(back, bytes);
}

TEST(ComStringTest, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  // 0x0080 has no byte, since 0x80 stands for the euro sign, and the surrogate pair counts as two
  // units and gives two marks. The output therefore stays as long as the input.
  const KlyraOleChar chars[] = {0x0100, 0x4E2D, 0x0080, 0xD83D, 0xDE00, 'x'};
  char out[6] = {};
  ASSERT_EQ(WideToAnsi(chars, 6, out, 6), 6);
  EXPECT_EQ(std::string(out, 6), "?????x");
}

TEST(ComStringTest, SizesAskedAndRefused) {
  const KlyraOleChar chars[] = {'a', 'b', 'c'};
  EXPECT_EQ(WideToAnsi(chars, 3, nullptr, 0), 3);
  char small[2];
  // A buffer too small gives 0 rather than a cut text. Empty input also gives 0, so a caller must
  // look at its own length to tell the two apart.
  EXPECT_EQ(WideToAnsi(chars, 3, small, 2), 0);
  EXPECT_EQ(AnsiToWide("abc", 3, nullptr, 0), 3);
  KlyraOleChar room[2];
  EXPECT_EQ(AnsiToWide("abc", 3, room, 2), 0);
  EXPECT_EQ(WideToAnsi(chars, 0, nullptr, 0), 0);
}

}  // namespace
}  // namespace klyra::platform
