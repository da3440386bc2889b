// The album query of a song. In: the song's id, server, listener and error
// text; out: a result code, and on 0 the song's album list replaced by new
// Album records (one reference each, held by the list).
#pragma once

#include <cstdint>
#include <vector>

#include "SDKKlyra.h"
#include "base/error_text.h"
#include "base/server_address.h"

namespace klyra {

int32_t RunQueryAlbums(const char* songId, const ServerAddress& server, ProgressListener* listener,
                       ErrorText& error, std::vector<Album*>& albums);

}  // namespace klyra
