// Bounds on the markup of a request document, checked in one linear pass
// before the XML parser sees the text. In: the document text (a zero byte
// ends it, as for the parser); out: nothing, or ServiceFailure (kBadRequest)
// naming the document's size and the bound it passes. No state; safe to call
// from several threads at once.
//
// The parser recurses once per nesting level, keeps every node and attribute
// in memory and compares each attribute of an element with the ones before
// it, so an unbounded document costs stack, memory and quadratic time. The
// scan counts bytes instead of following the grammar: every node the parser
// builds starts at a "<" of the text and every attribute needs its own "=",
// whatever the parser makes of quotes, comments or multi-byte sequences. So
// the counts bound what the parser can build without a second reading of
// XML that could disagree with the parser's. Nesting depth is at most the
// node count.
#pragma once

#include <cstddef>
#include <string>

namespace klyra::server {

struct MarkupBounds {
  // "<" bytes: elements, end tags, comments, declarations.
  size_t nodes;
  // "=" bytes: attributes (texts hold a few: base64 padding, a title).
  size_t attributes;
};

// The bounds of every request. The largest request, an upload with every tag,
// holds about 25 elements (50 "<" with their end tags and the comment the SDK
// writes); 512 leaves ten times that, and 511 levels of the parser's
// recursion fit in 128 KiB of stack (256 KiB under AddressSanitizer), far
// below a worker's 8 MiB. Requests carry
// no attributes: the declaration has two or three "=", base64 padding two;
// 256 leaves room for texts that hold "=" while the parser's duplicate check
// stays under 33,000 comparisons.
constexpr MarkupBounds kRequestBounds{512, 256};

void CheckMarkupBounds(const std::string& text, const MarkupBounds& bounds = kRequestBounds);

}  // namespace klyra::server
