// Diagnostic lines of the library. In: a text without line end; out: by
// default the text, a line end and a flush on the process's standard output,
// or the text handed to the sink a host set. The only output the library
// ever produces.
#pragma once

namespace klyra::platform {

void WriteDiagnosticLine(const char* text);

// Receives each line (text valid during the call) with the pointer given
// with it.
using DiagnosticSink = void (*)(void* user, const char* text);

// Replaces where lines go; a null sink restores standard output. A plain
// process-wide value, not synchronised: set it while no operation runs.
void SetDiagnosticSink(DiagnosticSink sink, void* user);

}  // namespace klyra::platform
