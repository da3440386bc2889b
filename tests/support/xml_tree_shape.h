// What the XML parser built from a text: its nesting, its nodes other than
// character data, and its attributes, counted without recursion. In: a
// parsed document (a partly parsed one keeps what was built); out: counts.
// Used to check the markup bounds against the parser itself.
#pragma once

#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace klyra::test {

struct XmlTreeShape {
  size_t depth = 0;       // elements inside one another, the root at level 1
  size_t nodes = 0;       // elements, comments, declarations, unknowns, CDATA
  size_t attributes = 0;  // of all elements
  size_t widest = 0;      // attributes of the element that has most
};

inline XmlTreeShape ShapeOf(const TiXmlDocument& document) {
  XmlTreeShape shape;
  std::vector<std::pair<const TiXmlNode*, size_t>> pending;
  for (const TiXmlNode* n = document.FirstChild(); n != nullptr; n = n->NextSibling()) {
    pending.emplace_back(n, 1);
  }
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    const TiXmlText* text = node->ToText();
    if (text == nullptr || text->CDATA()) ++shape.nodes;
    if (const TiXmlElement* element = node->ToElement()) {
      shape.depth = std::max(shape.depth, level);
      size_t count = 0;
      for (auto* a = element->FirstAttribute(); a != nullptr; a = a->Next()) ++count;
      shape.attributes += count;
      shape.widest = std::max(shape.widest, count);
    }
    for (const TiXmlNode* n = node->FirstChild(); n != nullptr; n = n->NextSibling()) {
      pending.emplace_back(n, level + 1);
    }
  }
  return shape;
}

}  // namespace klyra::test
