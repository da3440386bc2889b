// A read-only view of one element of a parsed answer document. In: an element
// of an AnswerDocument; out: field texts and numbers, required children and
// child lists. Views and the texts they return live as long as the document.
#pragma once

#include <cstdint>
#include <vector>

class TiXmlElement;

namespace klyra {

class AnswerElement {
 public:
  explicit AnswerElement(const TiXmlElement* element) : element_(element) {}

  // The element's text: its first child node when that is character data,
  // else null (an empty element has no text).
  const char* Text() const;

  // Text of the first child element called name, or null when there is no
  // such child or it has no text.
  const char* FieldText(const char* name) const;

  // The same child's text read as atoi reads it (0 without text); -1 when
  // there is no such child.
  int32_t FieldNumber(const char* name) const;

  // The first child node called name, which must be an element; otherwise
  // raises ParseError "<XML_ELEMENT_NOT_FOUND>".
  AnswerElement Required(const char* name) const;

  // Every child element called name, in document order.
  std::vector<AnswerElement> Children(const char* name) const;

 private:
  const TiXmlElement* element_;
};

// Reads a required number element (CODE, MATCHPOSITION) as atoi does; an
// element without text raises ParseError "<NUMBER_EXPECTED>".
int32_t RequiredNumber(const AnswerElement& element);

}  // namespace klyra
