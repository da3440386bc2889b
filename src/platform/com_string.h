// COM strings (BSTR) and the conversion between their 16-bit characters and
// the library's 8-bit texts in the calling thread's ANSI code page. BSTRs made
// here belong to the caller, who frees them with FreeBstr; every function
// works on the caller's buffers and keeps nothing.
#pragma once

#include <cstdint>

#include "SDKKlyraCom.h"

namespace klyra::platform {

// A new BSTR of length characters copied from chars (left unset when chars is
// null) and terminated with a zero character; null when out of memory.
KlyraBstr AllocateBstr(const KlyraOleChar* chars, uint32_t length);
void FreeBstr(KlyraBstr text);
// The length in bytes that the BSTR records (0 for null).
uint32_t BstrByteLength(KlyraBstr text);

// Converts length 16-bit characters into out (room for size bytes, no
// terminator added). Returns the number of bytes written, or when out is null
// the number needed; 0 on failure. Characters the code page lacks become '?'.
int32_t WideToAnsi(const KlyraOleChar* chars, int32_t length, char* out, int32_t size);
// Converts length 8-bit characters into out (room for size characters, no
// terminator added). Returns the characters written, or when out is null the
// number needed; 0 on failure.
int32_t AnsiToWide(const char* text, int32_t length, KlyraOleChar* out, int32_t size);

}  // namespace klyra::platform
