// The markup scan against the parser: whatever text the scan passes under
// small bounds, the parser must build within them. A text that hides markup
// from the scan (a character reference, a UTF-8 sequence, a declaration)
// aborts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/exceptions.h"
#include "protocol/markup_bounds.h"
#include "support/xml_tree_shape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const klyra::MarkupBounds bounds{4, 16, 8, 3};
  try {
    klyra::CheckMarkupBounds(text, bounds);
  } catch (qelvo_klyra::ParseError&) {
    return 0;
  }
  TiXmlDocument document;
  document.Parse(text.c_str());
  const klyra::test::XmlTreeShape shape = klyra::test::ShapeOf(document);
  if (shape.depth > bounds.depth || shape.nodes > bounds.nodes ||
      shape.attributes > bounds.attributes || shape.widest > bounds.attributesPerElement) {
    std::abort();
  }
  return 0;
}
