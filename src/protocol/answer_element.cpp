#include "protocol/answer_element.h"

#include <tinyxml.h>

#include "base/exceptions.h"
#include "base/number_text.h"

namespace klyra {

const char* AnswerElement::Text() const { return element_->GetText(); }

const char* AnswerElement::FieldText(const char* name) const {
  const TiXmlElement* child = element_->FirstChildElement(name);
  return child != nullptr ? child->GetText() : nullptr;
}

int32_t AnswerElement::FieldNumber(const char* name) const {
  const TiXmlElement* child = element_->FirstChildElement(name);
  if (child == nullptr) return -1;
  const char* text = child->GetText();
  return text != nullptr ? ReadDecimal(text) : 0;
}

AnswerElement AnswerElement::Required(const char* name) const {
  const TiXmlNode* node = element_->FirstChild(name);
  const TiXmlElement* child = node != nullptr ? node->ToElement() : nullptr;
  if (child == nullptr) throw qelvo_klyra::ParseError("<XML_ELEMENT_NOT_FOUND>");
  return AnswerElement(child);
}

std::vector<AnswerElement> AnswerElement::Children(const char* name) const {
  std::vector<AnswerElement> children;
  for (const TiXmlElement* child = element_->FirstChildElement(name); child != nullptr;
       child = child->NextSiblingElement(name)) {
    children.emplace_back(child);
  }
  return children;
}

int32_t RequiredNumber(const AnswerElement& element) {
  const char* text = element.Text();
  if (text == nullptr) throw qelvo_klyra::ParseError("<NUMBER_EXPECTED>");
  return ReadDecimal(text);
}

}  // namespace klyra
