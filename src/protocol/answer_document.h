// A parsed answer of the service and its envelope. In: the answer body from
// the HTTP exchange; out: the QELVOSDK root and the RESULT/RESULTCODE/CODE
// checks shared by every operation. Syntax errors go into the error text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/error_text.h"
#include "protocol/answer_element.h"

class TiXmlDocument;

namespace klyra {

// The first word of the syntax-error message: every operation writes
// "XML Parser ERROR", the album query "XML Parse ERROR".
enum class SyntaxErrorWord { kParser, kParse };

class AnswerDocument {
 public:
  AnswerDocument();
  ~AnswerDocument();
  AnswerDocument(const AnswerDocument&) = delete;
  AnswerDocument& operator=(const AnswerDocument&) = delete;

  // Parses body. On a syntax error writes "<word> ERROR:%s Row:%i Col:%i" into
  // error and returns nothing; without a QELVOSDK root element returns nothing
  // and writes no message. Either way the operation's code is 5.
  std::optional<AnswerElement> Parse(const std::string& body, SyntaxErrorWord word,
                                     ErrorText& error);

 private:
  std::unique_ptr<TiXmlDocument> document_;
};

// The envelope's required elements and CODE read as atoi does. Missing
// elements raise ParseError through RequiredChild.
struct AnswerEnvelope {
  AnswerElement result;
  AnswerElement resultCode;
  int32_t code;
};
AnswerEnvelope ReadEnvelope(const AnswerElement& root);

}  // namespace klyra
