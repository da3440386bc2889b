// Texts handed to the caller of the C interface: a copy in memory of the
// library's own malloc, which the caller gives back with klyra_free. In: a
// terminated text or null; out: its copy, or null for null.
#pragma once

namespace klyra::capi {

char* OwnedCopy(const char* text);

}  // namespace klyra::capi
