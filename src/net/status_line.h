// Splitting an answer's status line. In: the line without its ending; out:
// the code text (between the first and second blank), the reason text (after
// the second blank, cut before "HTTP") and the status code read as atoi does.
#pragma once

#include <cstdint>
#include <string>

namespace klyra {

struct StatusLine {
  std::string codeText;
  std::string reasonText;
  int32_t code;
};

// A missing blank leaves the part's start where the previous part started,
// so a line without blanks is both the code text and the reason text. The
// reason ends before the first "HTTP" found from the line's second character
// on: "HTTP/1.1 505 HTTP Version Not Supported" has an empty reason.
StatusLine SplitStatusLine(const std::string& line);

}  // namespace klyra
