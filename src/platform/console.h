// Diagnostic lines on the process's standard output stream: the text, a line
// end, then a flush. The only output the library ever produces.
#pragma once

namespace klyra::platform {

void WriteDiagnosticLine(const char* text);

}  // namespace klyra::platform
