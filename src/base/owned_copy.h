// Texts handed out to a host: a copy in memory of the library's own malloc,
// which the host gives back with klyra_free (or the tables' callers with
// free). In: a terminated text or null (read only, not kept); out: its copy,
// or null for null or when memory runs out. Any thread.
#pragma once

namespace klyra {

char* OwnedCopy(const char* text);

}  // namespace klyra
