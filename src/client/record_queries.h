// The queries of a record's related list: a song's albums and an album's
// tracks. In: the record's id, server, error text and listener (for albums
// asked at every stage, for tracks only at stage 4 while the answer is
// awaited; not owned); out: a result code, and on 0 the record's list replaced by new
// Album or CPPTrack records (one reference each, held by the list).
#pragma once

#include <cstdint>
#include <vector>

#include "SDKKlyra.h"
#include "base/error_text.h"
#include "base/server_address.h"

namespace klyra {

int32_t RunQueryAlbums(const char* songId, const ServerAddress& server, ProgressListener* listener,
                       ErrorText& error, std::vector<Album*>& albums);

int32_t RunQueryTracks(const char* albumId, const ServerAddress& server, ProgressListener* listener,
                       ErrorText& error, std::vector<CPPTrack*>& tracks);

}  // namespace klyra
