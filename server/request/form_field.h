// The value of one field of an application/x-www-form-urlencoded body. In: the
// whole body text and the field name; out: the decoded value ("+" as blank,
// "%XX" as the byte), or nothing when the field is absent or badly encoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace klyra::server {

// Decodes one form-encoded value. A "%" not followed by two hexadecimal digits
// makes the value unreadable (nothing is returned).
std::optional<std::string> FormDecode(std::string_view encoded);

// The first field called name among the "&"-separated fields of body.
std::optional<std::string> FormFieldValue(std::string_view body, std::string_view name);

}  // namespace klyra::server
