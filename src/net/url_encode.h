// Form encoding of the request document. In: any bytes (count of them); out:
// the encoded text of at most 3 * count characters: letters, digits and
// "-._~" unchanged, blank as "+", every other byte as "%" and two hex digits.
#pragma once

#include <cstddef>
#include <string>

namespace klyra {

std::string UrlEncode(const char* bytes, size_t count);

}  // namespace klyra
