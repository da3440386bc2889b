#include "protocol/markup_bounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "support/hostile_answers.h"
#include "support/xml_tree_shape.h"

namespace klyra {
namespace {

using test::Nested;
using test::Repeat;

std::string Attributes(size_t count) { return test::ElementWithAttributes("a", count); }

// The ParseError message of a check, or "" when the text passes.
std::string Refusal(const std::string& text, const MarkupBounds& bounds = kAnswerBounds) {
  try {
    CheckMarkupBounds(text, bounds);
    return "";
  } catch (qelvo_klyra::ParseError& e) {
    return e.Message();
  }
}

// count records of twelve elements, the shape of the largest real answers.
std::string SongList(size_t count) {
  std::string list;
  for (size_t i = 0; i < count; ++i) {
    list +=
        "<SONG><CONFIDENCE>87</CONFIDENCE><TIT2>Harbour Lights</TIT2><TPE1>The Tideline</TPE1>"
        "<TCON>Electronic</TCON><ISRC>XXA000000001</ISRC><SONGIDWCS>42</SONGIDWCS>"
        "<TLEN>373000</TLEN><POSITION>65000</POSITION><TRCK>1</TRCK><MEDIAINDEX>1</MEDIAINDEX>"
        "<ALBUM>x</ALBUM></SONG>\r\n";
  }
  return "<QELVOSDK><RESULT><RESULTCODE><CODE>0</CODE></RESULTCODE><RESULTLIST>" + list +
         "</RESULTLIST></RESULT></QELVOSDK>";
}

struct BoundCase {
  const char* name;
  std::string text;
  std::string refusal;  // "" when the text passes
};

class MarkupBoundsTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(MarkupBoundsTest, RefusesWhatPassesABound) {
  const BoundCase& c = GetParam();
  EXPECT_EQ(Refusal(c.text), c.refusal);
}

std::string Size(const std::string& text) { return std::to_string(text.size()); }

const std::string kDeep = test::DeepAnswer();
const std::string kDeepest = Nested(32);
const std::string kTooDeep = Nested(33);
const std::string kNodes = Repeat("<a/>", 65536);
const std::string kTooManyNodes = Repeat("<a/>", 65537);
const std::string kComments = Repeat("<!---->", 65537);
const std::string kSpread = Repeat(Attributes(64), 1024);
const std::string kTooManyAttributes = Repeat(Attributes(64), 1024) + Attributes(1);
const std::string kWideElement = Attributes(64);
const std::string kTooWideElement = Attributes(65);
const std::string kHuge = Attributes(200000);

INSTANTIATE_TEST_SUITE_P(
    Answers, MarkupBoundsTest,
    ::testing::Values(
        BoundCase{"ten_songs", SongList(10), ""},
        BoundCase{"box_set_of_5000_tracks", SongList(5000), ""},
        BoundCase{"deepest_allowed", kDeepest, ""},
        BoundCase{"one_level_too_deep", kTooDeep,
                  "answer of " + Size(kTooDeep) + " bytes nests elements deeper than 32 levels"},
        BoundCase{"deep_answer_of_135_kb", kDeep,
                  "answer of " + Size(kDeep) + " bytes nests elements deeper than 32 levels"},
        BoundCase{"self_closing_elements_nest_nothing", "<r>" + Repeat("<a/>", 100) + "</r>", ""},
        BoundCase{"most_nodes", kNodes, ""},
        BoundCase{"one_node_too_many", kTooManyNodes,
                  "answer of " + Size(kTooManyNodes) + " bytes holds more than 65536 markup nodes"},
        BoundCase{"comments_count_as_nodes", kComments,
                  "answer of " + Size(kComments) + " bytes holds more than 65536 markup nodes"},
        BoundCase{"most_attributes", kSpread, ""},
        BoundCase{
            "one_attribute_too_many", kTooManyAttributes,
            "answer of " + Size(kTooManyAttributes) + " bytes holds more than 65536 attributes"},
        BoundCase{"widest_element", kWideElement, ""},
        BoundCase{"one_attribute_too_many_in_an_element", kTooWideElement,
                  "answer of " + Size(kTooWideElement) +
                      " bytes holds more than 64 attributes in one element"},
        BoundCase{
            "200000_attributes", kHuge,
            "answer of " + Size(kHuge) + " bytes holds more than 64 attributes in one element"},
        // Markup that the parser never reads as elements is not counted.
        BoundCase{"elements_in_a_comment", "<r><!--" + Repeat("<a>", 100) + "--></r>", ""},
        BoundCase{"elements_in_cdata", "<r><![CDATA[" + Repeat("<a>", 100) + "]]></r>", ""},
        BoundCase{"elements_in_a_value", "<r v='" + Repeat("<a>", 100) + "'/>", ""},
        BoundCase{"legacy_text_before_markup", "<r>Caf\xE9</r>", ""},
        BoundCase{"declared_latin1_before_markup",
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Caf\xE9</r>", ""},
        BoundCase{"well_formed_utf8", "<?xml version=\"1.0\"?><r>Caf\xC3\xA9</r>", ""},
        // A character reference runs to the next ";" past markup: the
        // parser then reads the elements that follow a comment opener.
        BoundCase{"reference_covers_a_comment_opener",
                  "<r>&#x<!--x;" + Repeat("<a>", 33) + "--></r>",
                  "answer of 118 bytes nests elements deeper than 32 levels"},
        // Read as UTF-8, the lead byte swallows the closing quote.
        BoundCase{"utf8_sequence_swallows_a_quote",
                  "<?xml version=\"1.0\"?><r v=\"\xE0\"><!--\" >" + Repeat("<a>", 3) + "-->",
                  "answer of 49 bytes holds a broken UTF-8 sequence at byte 27"},
        BoundCase{"utf8_sequence_at_the_end", "\xEF\xBB\xBF<r>\xC3",
                  "answer of 7 bytes holds a broken UTF-8 sequence at byte 6"},
        BoundCase{"byte_order_mark_inside", "\xEF\xBB\xBF<r/>\xEF\xBB\xBF<a>",
                  "answer of 13 bytes holds a broken UTF-8 sequence at byte 7"}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts from pieces chosen to confuse a scan that reads markup differently
// from the parser: references, comment and CDATA openers, quotes, UTF-8
// lead bytes, declarations. Whatever the scan lets through, the parser must
// build within the bounds.
TEST(MarkupScanTest, NothingItPassesBuildsBeyondTheBounds) {
  const MarkupBounds small{3, 6, 4, 2};
  const char* pieces[] = {"<a>",
                          "</a>",
                          "<b x='1'>",
                          "</b>",
                          "<a/>",
                          "<a x=\"1\" y='2'/>",
                          "<!--",
                          "-->",
                          "<![CDATA[",
                          "]]>",
                          "<?xml version='1.0'?>",
                          "<?xml encoding='latin1'?>",
                          "<?xml encoding=\"UTF-8\"?>",
                          "&#x",
                          "&#",
                          "x;",
                          "#;",
                          ";",
                          "&amp;",
                          "\"",
                          "'",
                          ">",
                          "<",
                          "/",
                          "=",
                          " ",
                          "\xE0",
                          "\xC3",
                          "\xEF\xBB\xBF",
                          "t",
                          "<!D",
                          "<?p",
                          "</",
                          "<c",
                          " z=",
                          "3"};
  uint32_t state = 12345;
  size_t passed = 0;
  size_t refused = 0;
  for (int round = 0; round < 40000; ++round) {
    std::string text;
    const size_t count = 1 + round % 30;
    for (size_t i = 0; i < count; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      text += pieces[state % (sizeof(pieces) / sizeof(pieces[0]))];
    }
    if (!Refusal(text, small).empty()) {
      ++refused;
      continue;
    }
    ++passed;
    TiXmlDocument document;
    document.Parse(text.c_str());
    const test::XmlTreeShape shape = test::ShapeOf(document);
    ASSERT_LE(shape.depth, small.depth) << text;
    ASSERT_LE(shape.nodes, small.nodes) << text;
    ASSERT_LE(shape.attributes, small.attributes) << text;
    ASSERT_LE(shape.widest, small.attributesPerElement) << text;
  }
  // Both outcomes occur often enough for the comparison to mean something.
  EXPECT_GT(passed, 4000u);
  EXPECT_GT(refused, 1000u);
}

}  // namespace
}  // namespace klyra
