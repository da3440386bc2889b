// Bounds on the markup of an answer, checked in one linear pass before the XML
// parser sees the text. In: the answer text (a zero byte ends it); out:
// nothing, or ParseError naming the answer's size and the bound it passes.
// The parser recurses once per nesting level and compares every attribute of
// an element with the ones before it, so without these bounds a hostile answer
// overflows the caller's stack or keeps it busy for minutes. No state; safe to
// call from several threads at once.
#pragma once

#include <cstddef>
#include <string>

namespace klyra {

struct MarkupBounds {
  // Elements inside one another, the root counting as level 1.
  size_t depth;
  // Elements, comments, CDATA sections, declarations and other "<" markup.
  size_t nodes;
  // Attributes of the whole answer and of one element.
  size_t attributes;
  size_t attributesPerElement;
};

// The bounds of every service answer. The deepest answer, a field of a song
// or album record, lies at level 5 (QELVOSDK, RESULT, RESULTLIST, SONG,
// TIT2); 32 leaves room for wrappers of other services while the parser's
// recursion stays within a few KiB of stack, small enough for 64 KiB thread
// stacks. The largest answer, the tracks of a box set or the albums of a much
// compiled song, holds about twelve elements per record: 65536 nodes carry
// 5000 records, more than any catalogue needs, at a few MiB of parsed tree.
// Answers carry no attributes (they are ignored); one per node on average
// keeps the memory bounded, and 64 per element keeps the parser's duplicate
// check, quadratic in an element's attributes, to a few thousand comparisons.
constexpr MarkupBounds kAnswerBounds{32, 65536, 65536, 64};

// Raises ParseError when text passes one of bounds, or when it could be read
// as UTF-8 by the parser (it starts with a byte order mark or holds an XML
// declaration that does not name another encoding) and a multi-byte sequence
// would swallow markup there. The scan follows the parser's reading of
// markup, comments, CDATA, declarations, attribute values and character
// references, so that no text can hide elements from it.
void CheckMarkupBounds(const std::string& text, const MarkupBounds& bounds = kAnswerBounds);

}  // namespace klyra
