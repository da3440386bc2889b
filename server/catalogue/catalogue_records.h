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
  // The client id that uploaded the song; none for songs the catalogue
  // imported itself. Only its uploader's recordings join an uploaded song.
  std::optional<std::string> uploader;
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
  std::optional<std::string> uploader;  // as for songs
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
// fingerprints of the recording. song.uploader names who adds it; the
// recording joins only songs and albums of that same uploader.
struct NewRecording {
  CatalogueSong song;  // id ignored
  std::optional<std::string> album;
  std::optional<std::string> albumArtist;
  std::optional<std::string> releaseDate;
  int32_t trackNumber = -1;
  int32_t mediaIndex = -1;
  std::string source;                      // file path, or "upload"
  std::optional<std::string> contentHash;  // of the imported file, for skipping it later
  std::vector<std::vector<uint8_t>> phases;
};

// A recording as stored, with its provenance: what a dump holds.
struct StoredRecording {
  RecordingFingerprints fingerprints;
  std::optional<std::string> source;
  std::optional<std::string> uploader;
  std::optional<std::string> contentHash;
};

// What a client id may do. Client ids the catalogue does not list follow the
// server's setting for unknown clients.
struct ClientRecord {
  std::string id;
  bool mayUpload = false;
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

// A change to a stored song that nodes holding it apply while running
// (new recordings they read in id order instead). Ids grow in commit order.
struct CatalogueChange {
  enum class Kind { kRemoved = 1, kRetagged = 2 };
  int64_t id = 0;
  Kind kind = Kind::kRemoved;
  int64_t songId = 0;
};

// The songs of some shards: those whose id modulo count is one of indexes
// (a node's shards, server/shard_set.h). count 1 with index 0: every song.
struct SongShards {
  uint32_t count = 1;
  std::vector<uint32_t> indexes = {0};

  bool Every() const { return count == 1; }
  bool Holds(int64_t songId) const;
};

}  // namespace klyra::server
