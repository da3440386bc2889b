// The SDK's result records as JSON objects, read through their public
// getters. In: a record (only read, no reference taken); out: an object with
// every field, null for a text or number the service did not give.
#pragma once

#include <nlohmann/json.hpp>

#include "SDKKlyra.h"

namespace klyra::cli {

// title, artist, genre, isrc, durationMs, confidence, position, songId.
nlohmann::ordered_json SongJson(Song& song);
// The song's fields plus trackNumber and mediaIndex.
nlohmann::ordered_json TrackJson(CPPTrack& track);
// title, artist, ean, streetDate, country, albumType, mediaIndex, trackNumber.
nlohmann::ordered_json AlbumJson(Album& album);

}  // namespace klyra::cli
