// Base64 text of the fingerprint for ASEBUFFER. In: count bytes at bytes (read
// only, not kept); out: the standard alphabet with "=" padding, four characters
// per three bytes, no line breaks. A count of 0 gives the empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace klyra {

std::string Base64Encode(const uint8_t* bytes, size_t count);

}  // namespace klyra
