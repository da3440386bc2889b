/*
 * Maps the SDK's records to JSON objects whose keys keep the order written here. Text and Number
 * turn the SDK's "not given" values into JSON null, so every key is present in each object.
 */
#include "record_json.h"

#include <cstdint>

namespace klyra::cli {
namespace {

// Records give null for a text and -1 for a number that is not given.
nlohmann::ordered_json Text(const char* text) {
  // The check is needed because building a JSON string from a null pointer is undefined.
  return text == nullptr ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

nlohmann::ordered_json Number(int32_t number) {
  // Only -1 means absent: a position of 0 stays 0.
  return number == -1 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(number);
}

}  // namespace

nlohmann::ordered_json SongJson(Song& song) {
  return {{"title", Text(song.GetTitle())},           {"artist", Text(song.GetArtist())},
          {"genre", Text(song.GetGenre())},           {"isrc", Text(song.GetIsrc())},
          {"durationMs", Number(song.GetDuration())}, {"confidence", Number(song.GetConfidence())},
          {"position", Number(song.GetPosition())},   {"songId", Number(song.GetSongNumber())}};
}

nlohmann::ordered_json TrackJson(CPPTrack& track) {
  // A track is also a Song, so it takes the song's fields first and its own two are appended after
  // them.
  nlohmann::ordered_json json = SongJson(track);
  json["trackNumber"] = Number(track.GetTrackNumber());
  json["mediaIndex"] = Number(track.GetMediaIndex());
  return json;
}

nlohmann::ordered_json AlbumJson(Album& album) {
  return {{"title", Text(album.GetTitle())},
          {"artist", Text(album.GetArtist())},
          {"ean", Text(album.GetEan())},
          {"streetDate", Text(album.GetStreetDate())},
          {"country", Text(album.GetCountry())},
          {"albumType", Text(album.GetAlbumType())},
          {"mediaIndex", Number(album.GetMediaIndex())},
          {"trackNumber", Number(album.GetTrackNumber())}};
}

}  // namespace klyra::cli
