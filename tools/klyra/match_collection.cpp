/*
 * Walks the client's results into nested JSON, songs first, then their albums and tracks through
 * further queries. Each level attaches what it has to its parent even after a failure, and a false
 * return stops the loops above it.
 */
#include "match_collection.h"

#include "record_json.h"

namespace klyra::cli {
namespace {

using Json = nlohmann::ordered_json;

bool AddTracks(HostSession& session, Album& album, Json& albumJson, Outcome& outcome) {
  int32_t code;
  {
    // The scope ends the bounded wait before the failure is reported or the tracks are read.
    const auto bound = session.BoundWait("the track query");
    code = album.QueryTracks();
  }
  if (code != KLYRA_OK) {
    outcome = session.Failure(std::move(outcome), code, album.GetErrorMessage());
    return false;
  }
  Json tracks = Json::array();
  for (int32_t i = 0; i < album.GetTrackCount(); ++i) {
    if (CPPTrack* track = album.GetTrack(i)) tracks.push_back(TrackJson(*track));
  }
  albumJson["tracks"] = std::move(tracks);
  return true;
}

bool AddAlbums(HostSession& session, Song& song, bool tracks, Json& songJson, Outcome& outcome) {
  // QueryAlbums asks the song's listener, which bounds its wait.
  song.SetListener(&session.Progress());
  // The bound counts from Begin, so it has to come right before the query; Clear follows at once
  // so that no progress line is left when an error is reported.
  session.Progress().Begin();
  const int32_t code = song.QueryAlbums();
  session.Progress().Clear();
  if (code != KLYRA_OK) {
    outcome = session.Failure(std::move(outcome), code, song.GetErrorMessage());
    return false;
  }
  Json albums = Json::array();
  bool ok = true;
  for (int32_t i = 0; ok && i < song.GetAlbumCount(); ++i) {
    Album* album = song.GetAlbum(i);
    if (album == nullptr) continue;
    Json albumJson = AlbumJson(*album);
    // On failure the album is still added, without "tracks", and ok ends the loop.
    if (tracks) ok = AddTracks(session, *album, albumJson, outcome);
    albums.push_back(std::move(albumJson));
  }
  songJson["albums"] = std::move(albums);
  return ok;
}

}  // namespace

bool CollectMatches(HostSession& session, MatchDetail detail, Outcome& outcome) {
  IdentificationClient& client = session.Client();
  Json matches = Json::array();
  bool ok = true;
  for (int32_t i = 0; ok && i < client.GetResultCount(); ++i) {
    Song* song = client.GetResult(i);
    if (song == nullptr) continue;
    Json songJson = SongJson(*song);
    // Tracks hang below albums, so asking for tracks alone queries the albums too.
    if (detail.albums || detail.tracks)
      ok = AddAlbums(session, *song, detail.tracks, songJson, outcome);
    matches.push_back(std::move(songJson));
  }
  outcome.document["matches"] = std::move(matches);
  return ok;
}

}  // namespace klyra::cli
