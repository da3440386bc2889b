#include "base/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace klyra {
namespace {

TEST(TerminalTextTest, DropsControlCharacters) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Yesterday", "Yesterday"},
      {"", ""},
      {"a\x1b[2Jb", "a[2Jb"},                // ESC: no screen clearing
      {"t\x1b]0;title\x07x", "t]0;titlex"},  // BEL and ESC of a title change
      {"one\ntwo\rthree", "onetwothree"},    // no line of its own
      {"tab\there", "tab here"},
      {std::string("nul\0x", 5), "nulx"},
      {"del\x7f", "del"},
      {"c1 \xc2\x9b"
       "31m",
       "c1 31m"},                                          // U+009B, CSI in UTF-8
      {"caf\xc3\xa9 \xc2\xa0!", "caf\xc3\xa9 \xc2\xa0!"},  // other UTF-8 stays
      {"latin1 caf\xe9!", "latin1 caf\xe9!"},              // not UTF-8: bytes stay
      {"latin1 \xe9\x9b", "latin1 \xe9"},  // but a C1 byte goes: CSI of 8-bit terminals
      {"nel \x85 csi \x9b"
       "2J",
       "nel  csi 2J"},                             // 0x85 and 0x9B alone
      {"euro \xe2\x82\xac", "euro \xe2\x82\xac"},  // continuation bytes in 0x80..0x9F stay
      {"ls\xe2\x80\xa8ps\xe2\x80\xa9.", "lsps."},  // U+2028, U+2029: no line of their own
      {"nel\xc2\x85.", "nel."},                    // U+0085
      {"end \xc2", "end \xc2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalSafe(c.in), c.out) << c.in;
  }
}

TEST(TerminalTextTest, JsonKeepsItsValueWithControlsEscaped) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {R"({"t":"caf\u001b\u00e9"})", R"({"t":"caf\u001b\u00e9"})"},
      {"{\"t\":\"a\xc2\x85"
       "b\xc2\x9b"
       "c\"}",
       R"({"t":"a\u0085b\u009bc"})"},
      {"{\"t\":\"l\xe2\x80\xa8p\xe2\x80\xa9\"}", R"({"t":"l\u2028p\u2029"})"},
      {"{\"t\":\"caf\xc3\xa9 \xe2\x82\xac\"}", "{\"t\":\"caf\xc3\xa9 \xe2\x82\xac\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonTerminalSafe(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace klyra
