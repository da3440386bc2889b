// The columns of klyra-server list: a catalogue text fitted to a column of
// a number of characters, cut with an ellipsis when longer. In: the text
// (UTF-8 or not) and the column's width; out: exactly that many characters.
// Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>

namespace klyra::server {

// text cut to at most columns characters (UTF-8 sequences counted as one,
// never split), ending with "…" when cut ("..." when !utf8Output), and padded
// with blanks to columns.
std::string ListColumn(const std::string& text, size_t columns, bool utf8Output);

// Whether the terminal's character set is UTF-8, as the environment says
// (LC_ALL, else LC_CTYPE, else LANG naming a UTF-8 locale).
bool OutputIsUtf8();

}  // namespace klyra::server
