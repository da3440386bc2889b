// Building the text dumps of records and handing them to hosts. In: pieces
// and optional values; out: a malloc'd zero-terminated copy the host frees.
#pragma once

#include <cstdint>
#include <string>

namespace klyra {

// Appends name, value and "," when value is given (non-null).
void AppendTextPart(std::string& text, const char* name, const char* value);
// Appends name and the number when it is not -1, followed by suffix.
void AppendNumberPart(std::string& text, const char* name, int32_t value, const char* suffix);
// A malloc'd copy of text of exactly its length plus terminator, or null.
char* HandOutText(const std::string& text);

}  // namespace klyra
