// The track query of an album. In: the album's id, server and error text; out:
// a result code, and on 0 the album's track list replaced by new CPPTrack
// records (one reference each, held by the list).
#pragma once

#include <cstdint>
#include <vector>

#include "SDKKlyra.h"
#include "base/error_text.h"

namespace klyra {

int32_t RunQueryTracks(const char* albumId, const char* host, int32_t port, ErrorText& error,
                       std::vector<CPPTrack*>& tracks);

}  // namespace klyra
