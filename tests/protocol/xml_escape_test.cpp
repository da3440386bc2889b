/*
 * Checks that escaping appends to the caller's string, replaces ampersands and angle brackets and
 * leaves quotes, control characters and 8-bit bytes as they are, and that a null text appends
 * nothing.
 */
#include "protocol/xml_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace klyra {
namespace {

TEST(XmlEscapeTest, EscapesAmpersandAndAngleBracketsOnly) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"Rock & <Roll>", "Rock &amp; &lt;Roll&gt;"},
      {"&amp;", "&amp;amp;"},
      {"\"quoted\" 'single'", "\"quoted\" 'single'"},
      {"\xE4\xF6\xFC\t\r\n", "\xE4\xF6\xFC\t\r\n"},
      {"<<>>&&", "&lt;&lt;&gt;&gt;&amp;&amp;"},
  };
  for (const auto& c : cases) {
    // The bracket put in first shows that existing output is kept.
    std::string document = "[";
    AppendXmlEscaped(document, c.text);
    EXPECT_EQ(document, std::string("[") + c.written) << c.text;
  }
}

TEST(XmlEscapeTest, TextNotGivenWritesNothing) {
  std::string document = "x";
  AppendXmlEscaped(document, nullptr);
  EXPECT_EQ(document, "x");
}

}  // namespace
}  // namespace klyra
