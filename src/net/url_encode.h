// Form encoding of the request document. In: any bytes (count of them); out:
// the encoded text of at most 3 * count characters: letters, digits and
// "-._~" unchanged, blank as "+", every other byte as "%" and two hex digits.
#pragma once

#include <cstddef>
#include <string>

namespace klyra {

// "0".."9" for 0 to 9, "A".."F" for 10 to 15; anything else raises the plain
// string "invalid argument in nibble2hex()".
char nibble2hex(int value);

std::string UrlEncode(const char* bytes, size_t count);

}  // namespace klyra
