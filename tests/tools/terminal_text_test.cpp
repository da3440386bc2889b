#include "terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace klyra::cli {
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
      {"latin1 \xe9\x9b", "latin1 \xe9\x9b"},              // not UTF-8: bytes stay
      {"end \xc2", "end \xc2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalSafe(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace klyra::cli
