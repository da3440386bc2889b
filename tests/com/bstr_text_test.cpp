#include "com/bstr_text.h"

#include <gtest/gtest.h>

#include "com_helpers.h"

namespace klyra::com {
namespace {

using test::Take;
using test::TestBstr;

TEST(BstrTextTest, ArgumentsBecomeEightBitTexts) {
  EXPECT_EQ(BstrText(nullptr).Get(), nullptr);
  TestBstr empty(u"");
  ASSERT_NE(BstrText(empty.Get()).Get(), nullptr);
  EXPECT_STREQ(BstrText(empty.Get()).Get(), "");
  TestBstr accented(u"Caf\u00e9 \u20ac5");
  EXPECT_STREQ(BstrText(accented.Get()).Get(),
               "Caf\xe9 \x80"
               "5");
  TestBstr cut(std::u16string(u"ab\0cd", 5));  // up to the first zero character
  EXPECT_STREQ(BstrText(cut.Get()).Get(), "ab");
}

TEST(BstrTextTest, StoredTextsHaveExactlyTheConvertedLength) {
  KlyraBstr out = nullptr;
  ASSERT_EQ(StoreText("Caf\xe9", &out), KLYRA_S_OK);
  const test::ReceivedText received = Take(out);
  EXPECT_FALSE(received.null);
  EXPECT_EQ(received.chars, u"Caf\u00e9");
  EXPECT_EQ(StoreText("x", nullptr), KLYRA_E_POINTER);
}

TEST(BstrTextTest, OptionalTextNotGivenIsEmptyAndFalse) {
  KlyraBstr out = nullptr;
  EXPECT_EQ(StoreOptionalText(nullptr, &out), KLYRA_S_FALSE);
  const test::ReceivedText absent = Take(out);
  EXPECT_FALSE(absent.null);
  EXPECT_TRUE(absent.chars.empty());
  EXPECT_EQ(StoreOptionalText("", &out), KLYRA_S_OK);  // given but empty
  EXPECT_TRUE(Take(out).chars.empty());
  EXPECT_EQ(StoreOptionalText(nullptr, nullptr), KLYRA_E_POINTER);
}

TEST(BstrTextTest, PassTextHandsTheSetterTheConvertedText) {
  std::string seen = "unset";
  bool null = false;
  TestBstr title(u"\u00c0 bient\u00f4t");
  EXPECT_EQ(PassText(title.Get(), [&](const char* text) { seen = text; }), KLYRA_S_OK);
  EXPECT_EQ(seen, "\xc0 bient\xf4t");
  EXPECT_EQ(PassText(nullptr, [&](const char* text) { null = text == nullptr; }), KLYRA_S_OK);
  EXPECT_TRUE(null);
}

}  // namespace
}  // namespace klyra::com
