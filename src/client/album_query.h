// The album query of a song. In: the song's id, server, listener and error
// text; out: a result code, and on 0 the song's album list replaced by new
// Album records (one reference each, held by the list).
#pragma once

#include <cstdint>
#include <vector>

#include "SDKKlyra.h"
#include "base/error_text.h"

namespace klyra {

int32_t RunQueryAlbums(const char* songId, const char* host, int32_t port,
                       ProgressListener* listener, ErrorText& error, std::vector<Album*>& albums);

}  // namespace klyra
