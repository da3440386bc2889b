// Answers of a hostile peer for the tests of the markup bounds: nesting,
// attributes and node counts beyond what any real answer needs. In: sizes;
// out: answer texts.
#pragma once

#include <cstddef>
#include <string>

namespace klyra::test {

// piece written count times.
std::string Repeat(const std::string& piece, size_t count);

// levels of <a> inside one another.
std::string Nested(size_t levels);

// 45000 nested elements, about 135 KB: enough to overflow an 8 MiB stack in
// a recursive parser.
std::string DeepAnswer();

// An empty element called name with count attributes.
std::string ElementWithAttributes(const std::string& name, size_t count);

// A successful answer with one song titled "deep" whose record holds levels
// of nesting, so that the answer reaches 5 + levels.
std::string SongNestedIn(size_t levels);

}  // namespace klyra::test
