// klyra-server list's columns: a text fitted to its width, cut with an
// ellipsis (three dots where the terminal is not UTF-8), never inside a
// UTF-8 sequence, padded to the width in characters.
#include "server/import/list_columns.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace klyra::test {
namespace {

TEST(ListColumn, FitsTheWidthWithAnEllipsisWhenCut) {
  const struct {
    const char* text;
    size_t columns;
    bool utf8;
    const char* shown;
  } cases[] = {
      {"Short", 8, true, "Short   "},
      {"Exactly8", 8, true, "Exactly8"},
      {"Nine long", 8, true, "Nine lo\xe2\x80\xa6"},
      {"Nine long", 8, false, "Nine ..."},
      // Two-byte and three-byte characters count as one and are never split.
      {"caf\xc3\xa9 cr\xc3\xa8me", 8, true, "caf\xc3\xa9 cr\xe2\x80\xa6"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 4, false, "\xc3\xa9..."},
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 3, true, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 2, true, "\xe6\x97\xa5\xe2\x80\xa6"},
      {"\xc3\xa9\xc3\xa9", 4, true, "\xc3\xa9\xc3\xa9  "},
      // Latin-1 bytes (not UTF-8) are a character each, cut at the byte.
      {"caf\xe9 cr\xe8me!", 8, true, "caf\xe9 cr\xe2\x80\xa6"},
      {"", 3, true, "   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(server::ListColumn(c.text, c.columns, c.utf8), c.shown);
  }
}

TEST(ListColumn, TheLocaleSaysWhetherTheOutputIsUtf8) {
  const struct {
    const char* all;
    const char* ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {"", "", "en_GB.UTF-8", true},
      {"", "", "C.utf8", true},
      {"", "", "", false},
      {"C", "", "en_GB.UTF-8", false},
      {"", "fr_FR.ISO-8859-1", "C.UTF-8", false},
      {"", "de_DE.UTF-8", "C", true},
  };
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i) {
    if (const char* value = std::getenv(names[i])) saved[i] = value;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.all) + "/" + c.ctype + "/" + c.lang);
    setenv("LC_ALL", c.all, 1);
    setenv("LC_CTYPE", c.ctype, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(server::OutputIsUtf8(), c.utf8);
  }
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) {
      setenv(names[i], saved[i]->c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

}  // namespace
}  // namespace klyra::test
