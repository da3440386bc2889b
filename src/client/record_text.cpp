/*
 * Assembles record dumps piece by piece in a std::string and hands the result out as a malloc'd
 * block.
 */
#include "client/record_text.h"

#include <cstdlib>
#include <cstring>

namespace klyra {

void AppendTextPart(std::string& text, const char* name, const char* value) {
  if (value == nullptr) return;
  text += name;
  text += value;
  text += ',';
}

void AppendNumberPart(std::string& text, const char* name, int32_t value, const char* suffix) {
  // Only -1 counts as missing; 0 is still written.
  if (value == -1) return;
  text += name;
  text += std::to_string(value);
  text += suffix;
}

char* HandOutText(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  // The extra byte carries the terminator that c_str() guarantees.
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace klyra
