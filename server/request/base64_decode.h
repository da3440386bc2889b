// Reading the base64 text of ASEBUFFER. In: the element's text (standard
// alphabet, "=" padding, white space anywhere ignored); out: the bytes, or
// nothing when a character is outside the alphabet or the length is not whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace klyra::server {

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text);

}  // namespace klyra::server
