// Text values of request documents as XML character data. In: a
// zero-terminated text (null: a value not given, written as nothing); out:
// appended to the document with "&", "<" and ">" escaped, every other byte as is.
#pragma once

#include <string>

namespace klyra {

void AppendXmlEscaped(std::string& document, const char* text);

}  // namespace klyra
