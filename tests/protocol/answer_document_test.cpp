#include "protocol/answer_document.h"

#include <gtest/gtest.h>

#include <string>

#include "base/exceptions.h"

namespace klyra {
namespace {

std::string Answer(const std::string& code, const std::string& rest = "") {
  return "<QELVOSDK><RESULT><RESULTCODE>" + code + "</RESULTCODE>" + rest + "</RESULT></QELVOSDK>";
}

class AnswerDocumentTest : public ::testing::Test {
 protected:
  // Parses body and reads the envelope's code; -5 for a parse failure.
  int32_t Code(const std::string& body) {
    auto root = document.Parse(body, SyntaxErrorWord::kParser, error);
    if (!root) return -5;
    return ReadEnvelope(*root).code;
  }
  AnswerDocument document;
  ErrorText error;
};

TEST_F(AnswerDocumentTest, CodeIsReadLikeAtoi) {
  const struct {
    const char* code;
    int32_t value;
  } cases[] = {{"<CODE>0</CODE>", 0},   {"<CODE> 0</CODE>", 0},  {"<CODE>0abc</CODE>", 0},
               {"<CODE>abc</CODE>", 0}, {"<CODE>-3</CODE>", -3}, {"<CODE>7</CODE>", 7}};
  for (const auto& c : cases) {
    AnswerDocument fresh;
    auto root = fresh.Parse(Answer(c.code), SyntaxErrorWord::kParser, error);
    ASSERT_TRUE(root.has_value()) << c.code;
    EXPECT_EQ(ReadEnvelope(*root).code, c.value) << c.code;
  }
}

TEST_F(AnswerDocumentTest, MissingEnvelopeElementsRaiseParseError) {
  const char* bodies[] = {
      "<QELVOSDK></QELVOSDK>",
      "<QELVOSDK><RESULT></RESULT></QELVOSDK>",
      "<QELVOSDK><RESULT><RESULTCODE></RESULTCODE></RESULT></QELVOSDK>",
      // A text node named like the element is not the element.
      "<QELVOSDK>RESULT</QELVOSDK>",
  };
  for (const char* body : bodies) {
    AnswerDocument fresh;
    auto root = fresh.Parse(body, SyntaxErrorWord::kParser, error);
    ASSERT_TRUE(root.has_value()) << body;
    try {
      ReadEnvelope(*root);
      ADD_FAILURE() << "accepted " << body;
    } catch (qelvo_klyra::ParseError& e) {
      EXPECT_STREQ(e.Message(), "<XML_ELEMENT_NOT_FOUND>");
    }
  }
}

TEST_F(AnswerDocumentTest, CodeWithoutTextIsUnreadable) {
  auto root = document.Parse(Answer("<CODE/>"), SyntaxErrorWord::kParser, error);
  ASSERT_TRUE(root.has_value());
  EXPECT_THROW(ReadEnvelope(*root), qelvo_klyra::ParseError);
}

TEST_F(AnswerDocumentTest, SyntaxErrorsWriteTheParserMessage) {
  // Row and column are passed on exactly as the parser reports them.
  EXPECT_EQ(Code("<QELVOSDK>\n<RESULT>"), -5);
  EXPECT_STREQ(error.Text(), "XML Parser ERROR:Error reading Element value. Row:0 Col:0");
  AnswerDocument located;
  EXPECT_FALSE(located.Parse("<A>\n <B></C></A>", SyntaxErrorWord::kParser, error));
  EXPECT_STREQ(error.Text(), "XML Parser ERROR:Error reading end tag. Row:2 Col:5");
  AnswerDocument empty;
  EXPECT_FALSE(empty.Parse("", SyntaxErrorWord::kParse, error).has_value());
  EXPECT_STREQ(error.Text(), "XML Parse ERROR:Error document empty. Row:0 Col:0");
}

TEST_F(AnswerDocumentTest, RootMustBeNamedExactly) {
  error.Format("earlier");
  EXPECT_EQ(Code("<qelvosdk><RESULT/></qelvosdk>"), -5);
  EXPECT_STREQ(error.Text(), "earlier");
}

TEST_F(AnswerDocumentTest, FirstOccurrenceCountsAndChildrenKeepOrder) {
  auto root = document.Parse(
      Answer("<CODE>0</CODE>",
             "<RESULTLIST><ALBUM><EAN>1</EAN></ALBUM><SONG/><ALBUM><EAN>2</EAN><EAN>3</EAN>"
             "</ALBUM></RESULTLIST>") +
          "",
      SyntaxErrorWord::kParser, error);
  ASSERT_TRUE(root.has_value());
  const AnswerEnvelope envelope = ReadEnvelope(*root);
  const auto albums = envelope.result.Required("RESULTLIST").Children("ALBUM");
  ASSERT_EQ(albums.size(), 2u);
  EXPECT_STREQ(albums[0].FieldText("EAN"), "1");
  EXPECT_STREQ(albums[1].FieldText("EAN"), "2");
  EXPECT_EQ(albums[1].FieldNumber("EAN"), 2);
  EXPECT_EQ(albums[0].FieldNumber("MISSING"), -1);
  EXPECT_EQ(albums[0].FieldText("MISSING"), nullptr);
}

TEST_F(AnswerDocumentTest, FieldTextRules) {
  auto root = document.Parse(
      "<QELVOSDK><A></A><B><![CDATA[x&y]]></B><C><D>z</D></C><E>87abc</E><F/></QELVOSDK>",
      SyntaxErrorWord::kParser, error);
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->FieldText("A"), nullptr);
  EXPECT_STREQ(root->FieldText("B"), "x&y");
  EXPECT_EQ(root->FieldText("C"), nullptr);
  EXPECT_EQ(root->FieldNumber("E"), 87);
  EXPECT_EQ(root->FieldNumber("F"), 0);
}

}  // namespace
}  // namespace klyra
