/*
 * Reads one tag through TagLib: audio properties are left unparsed because only the tags are used,
 * and an unreadable file, a missing entry and an empty first value all end in nullopt.
 */
#include "server/import/album_artist_tag.h"

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

namespace klyra::server {

std::optional<std::string> ReadAlbumArtist(const std::string& path) {
  const TagLib::FileRef file(path.c_str(), false);
  if (file.isNull() || file.file() == nullptr) return std::nullopt;
  const TagLib::PropertyMap properties = file.file()->properties();
  const auto found = properties.find("ALBUMARTIST");
  if (found == properties.end() || found->second.isEmpty()) return std::nullopt;
  const std::string artist = found->second.front().to8Bit(true);
  if (artist.empty()) return std::nullopt;
  return artist;
}

}  // namespace klyra::server
