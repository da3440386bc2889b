#include "server/catalogue/catalogue_records.h"

#include <algorithm>
#include <limits>

namespace klyra::server {
namespace {

// Digits only, at least one, within limit.
std::optional<int64_t> ReadCount(const std::string& text, int64_t limit) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > limit) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int64_t> ParseCatalogueNumber(const std::string& text) {
  return ReadCount(text, std::numeric_limits<int64_t>::max());
}

std::string SongIdText(int64_t songId, int32_t ordinal) {
  return std::to_string(songId) + "-" + std::to_string(ordinal);
}

std::optional<SongIdParts> ParseSongIdText(const std::string& text) {
  const size_t dash = text.find('-');
  const std::optional<int64_t> song = ParseCatalogueNumber(text.substr(0, dash));
  if (!song) return std::nullopt;
  if (dash == std::string::npos) return SongIdParts{*song, std::nullopt};
  const std::optional<int64_t> ordinal =
      ReadCount(text.substr(dash + 1), std::numeric_limits<int32_t>::max());
  if (!ordinal) return std::nullopt;
  return SongIdParts{*song, static_cast<int32_t>(*ordinal)};
}

bool SongShards::Holds(int64_t songId) const {
  // Song ids are positive; the modulo of a negative one is kept in range.
  const int64_t rest = songId % static_cast<int64_t>(count);
  const uint32_t shard = static_cast<uint32_t>(rest < 0 ? rest + count : rest);
  return std::find(indexes.begin(), indexes.end(), shard) != indexes.end();
}

}  // namespace klyra::server
