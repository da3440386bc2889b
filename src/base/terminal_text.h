// Texts from outside (titles, client ids, messages, file names) made safe for
// a terminal and a text log: control characters are dropped, so that an
// escape sequence in a title cannot clear the screen, retitle the window,
// hide text or start a line of its own. In: 8-bit text, UTF-8 or not; out:
// the text without C0 controls (tab becomes a blank), DEL, C1 controls
// (U+0080 to U+009F in UTF-8, and the bytes 0x80 to 0x9F outside a UTF-8
// sequence, which 8-bit terminals read as controls: 0x9B starts a command)
// and the line and paragraph separators U+2028 and U+2029. Pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace klyra {

// The length in bytes of the control character that starts text[at], or 0
// when none does (at < text.size()).
size_t ControlLengthAt(std::string_view text, size_t at);

std::string TerminalSafe(std::string_view text);

// A JSON document (as a JSON library writes it: valid UTF-8, C0 escaped)
// with the C1 controls and U+2028, U+2029 of its strings written as \uXXXX
// escapes too, so that it can be shown on a terminal; the value is the same.
std::string JsonTerminalSafe(std::string_view json);

}  // namespace klyra
