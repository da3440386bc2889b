#include "protocol/answer_document.h"

#include <tinyxml.h>

#include "protocol/markup_bounds.h"
#include "protocol/wire_names.h"

namespace klyra {

AnswerDocument::AnswerDocument() : document_(new TiXmlDocument) {}
AnswerDocument::~AnswerDocument() = default;

std::optional<AnswerElement> AnswerDocument::Parse(const std::string& body, SyntaxErrorWord word,
                                                   ErrorText& error) {
  CheckMarkupBounds(body);
  document_->Parse(body.c_str());
  if (document_->Error()) {
    error.Format("%s ERROR:%s Row:%i Col:%i",
                 word == SyntaxErrorWord::kParse ? "XML Parse" : "XML Parser",
                 document_->ErrorDesc(), document_->ErrorRow(), document_->ErrorCol());
    return std::nullopt;
  }
  const TiXmlNode* node = document_->FirstChild(wire::kRoot);
  const TiXmlElement* root = node != nullptr ? node->ToElement() : nullptr;
  if (root == nullptr) return std::nullopt;
  return AnswerElement(root);
}

AnswerEnvelope ReadEnvelope(const AnswerElement& root) {
  const AnswerElement result = root.Required(wire::kResult);
  const AnswerElement resultCode = result.Required(wire::kResultCode);
  return AnswerEnvelope{result, resultCode, RequiredNumber(resultCode.Required(wire::kCode))};
}

}  // namespace klyra
