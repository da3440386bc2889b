// Texts from outside (a server's titles and messages, file names) made safe
// for a terminal: control characters are dropped, so that an escape
// sequence in a title cannot move the cursor, recolour or retitle the
// terminal. In: 8-bit text, UTF-8 or not; out: the text without C0 controls
// (tab becomes a blank), DEL, and C1 controls written in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace klyra::cli {

std::string TerminalSafe(std::string_view text);

}  // namespace klyra::cli
