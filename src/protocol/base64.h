// Base64 both ways, the fingerprint's form in ASEBUFFER: the standard
// alphabet with "=" padding, four characters per three bytes. The SDK writes
// it, the server reads it. Pure functions: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klyra {

// In: count bytes at bytes (read only, not kept); out: the text, without
// line breaks. A count of 0 gives the empty text.
std::string Base64Encode(const uint8_t* bytes, size_t count);

// In: a text (white space anywhere ignored); out: the bytes, or nothing when
// a character is outside the alphabet or the length is not whole.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace klyra
