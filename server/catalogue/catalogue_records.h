// Plain records of the catalogue, shared by the stores, the service and the
// command-line listings; a recording's fingerprints are the matcher's record. In: nothing; out:
// values only, no ownership ties. Texts are UTF-8 or 8-bit as they came in; absent texts are empty
// optionals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/match/recording_fingerprints.h"

namespace klyra::server {

struct CatalogueSong {
  int64_t id = 0;
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> genre;
  std::optional<std::string> isrc;
  int32_t durationMs = -1;
};

// An album; trackNumber and mediaIndex are those of one song on it when the
// album was looked up from that song, else -1.
struct AlbumRecord {
  int64_t id = 0;
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> ean;
  std::optional<std::string> streetDate;
  std::optional<std::string> country;
  std::optional<std::string> albumType;
  int32_t mediaIndex = -1;
  int32_t trackNumber = -1;
};

// One song on an album, with its place there.
struct AlbumTrack {
  CatalogueSong song;
  int32_t trackNumber = -1;
  int32_t mediaIndex = -1;
};

// What one import or upload adds: tags, the album placement and the
// fingerprints of the recording.
struct NewRecording {
  CatalogueSong song;  // id ignored
  std::optional<std::string> album;
  std::optional<std::string> albumArtist;
  std::optional<std::string> releaseDate;
  int32_t trackNumber = -1;
  int32_t mediaIndex = -1;
  std::string source;  // file path, or "upload"
  std::vector<std::vector<uint8_t>> phases;
};

struct CatalogueStats {
  int64_t songs = 0;
  int64_t recordings = 0;
  int64_t albums = 0;
  int64_t frames = 0;            // fingerprint frames of phase 0, over every recording
  int64_t fingerprintBytes = 0;  // every phase stored
};

// A row of the song listing.
struct SongListing {
  CatalogueSong song;
  int32_t recordings = 0;
  std::optional<std::string> album;
};

// "42-1": the song's number, "-", the recording's number among the song's
// recordings. Clients read the number before "-" as the song number.
std::string SongIdText(int64_t songId, int32_t ordinal);

// A catalogue number as text: decimal digits only (album ids, song numbers).
std::optional<int64_t> ParseCatalogueNumber(const std::string& text);

// Reads "42-1" or "42" (any recording of the song); nothing for other texts.
struct SongIdParts {
  int64_t songId;
  std::optional<int32_t> ordinal;
};
std::optional<SongIdParts> ParseSongIdText(const std::string& text);

}  // namespace klyra::server
