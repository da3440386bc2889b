// The album artist tag of an audio file, which libsndfile does not read:
// ALBUMARTIST of Vorbis and FLAC comments, TPE2 of ID3v2, aART of MP4 and
// APE's Album Artist, through TagLib's unified properties. In: a path; out:
// the tag's first value as UTF-8, or nothing when the file has none or
// TagLib cannot read it. Any thread.
#pragma once

#include <optional>
#include <string>

namespace klyra::server {

std::optional<std::string> ReadAlbumArtist(const std::string& path);

}  // namespace klyra::server
