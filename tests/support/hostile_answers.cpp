/*
 * Builds markup texts by plain repetition, so the sizes passed in alone decide depth and length.
 */
#include "support/hostile_answers.h"

namespace klyra::test {

std::string Repeat(const std::string& piece, size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Each level adds 3 bytes to open and 4 to close; the closing half starts only after the deepest
// opening.
std::string Nested(size_t levels) { return Repeat("<a>", levels) + Repeat("</a>", levels); }

std::string DeepAnswer() { return Nested(45000); }

std::string ElementWithAttributes(const std::string& name, size_t count) {
  std::string tag = "<" + name;
  // The index keeps the attribute names distinct: n0, n1, n2 and so on.
  for (size_t i = 0; i < count; ++i) tag += " n" + std::to_string(i) + "=\"v\"";
  return tag + "/>";
}

std::string SongNestedIn(size_t levels) {
  return "<QELVOSDK><RESULT><RESULTCODE><CODE>0</CODE></RESULTCODE><RESULTLIST><SONG>"
         "<TIT2>deep</TIT2>" +
         Nested(levels) + "</SONG></RESULTLIST></RESULT></QELVOSDK>";
}

}  // namespace klyra::test
