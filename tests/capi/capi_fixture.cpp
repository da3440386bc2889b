/*
 * Helpers for comparing the C++ objects with the C handles of the SDK. Each Dump overload turns a
 * song, track or album into one line of name=value fields, so a test can compare both interfaces
 * as strings. That works only while the overloads keep the same fields in the same order. Texts
 * handed over to the caller are freed here, while those from the C++ getters are only read.
 */
#include "capi_fixture.h"

namespace klyra::test {

// A failed ASSERT_EQ leaves only this function; the calling test goes on unless it checks for the
// failure.
void PointAtServer(int32_t port) {
  // The first two host and port pairs get a port without a listener, so only the third can reach
  // the test server.
  const int32_t refused = LoopbackServer::UnusedPort();
  const KlyraServiceSettings settings{"127.0.0.1", refused, "127.0.0.1", refused, "127.0.0.1",
                                      port,        0};
  ASSERT_EQ(KlyraSetServiceSettings(&settings), KLYRA_OK);
}

// Takes ownership of the text: it is copied first, since klyra_free ends its life.
std::string Taken(char* text) {
  const std::string shown = Shown(text);
  klyra_free(text);
  return shown;
}

// Null becomes a visible word, so a dump tells it apart from an empty text.
std::string Shown(const char* text) { return text != nullptr ? text : "(null)"; }

Owned<klyra_client_t> NewCapiClient() {
  Owned<klyra_client_t> client(klyra_client_create());
  // Only a client that was created is registered; otherwise the caller receives null and has to
  // check for it.
  if (client != nullptr) klyra_client_register(client.get(), kCapiClientId);
  return client;
}

namespace {

std::string Field(const char* name, const std::string& value) {
  return std::string(name) + "=" + value + ";";
}

std::string Field(const char* name, int32_t value) { return Field(name, std::to_string(value)); }

// ToText hands over its result, so it is held in a variable until the dump has copied it. The
// getter results are not freed.
std::string SongFields(Song* song) {
  char* text = song->ToText();
  const std::string dump =
      Field("title", Shown(song->GetTitle())) + Field("artist", Shown(song->GetArtist())) +
      Field("genre", Shown(song->GetGenre())) + Field("isrc", Shown(song->GetIsrc())) +
      Field("duration", song->GetDuration()) + Field("confidence", song->GetConfidence()) +
      Field("position", song->GetPosition()) + Field("number", song->GetSongNumber()) +
      Field("text", Shown(text)) + Field("error", Shown(song->GetErrorMessage()));
  klyra_free(text);
  return dump;
}

}  // namespace

// A plain song has no track or media number; the -1 values fill these fields so that the line has
// the same form as the one from a C handle.
std::string Dump(Song* song) { return SongFields(song) + Field("track", -1) + Field("media", -1); }

std::string Dump(CPPTrack* track) {
  return SongFields(track) + Field("track", track->GetTrackNumber()) +
         Field("media", track->GetMediaIndex());
}

std::string Dump(Album* album) {
  char* text = album->ToText();
  const std::string dump =
      Field("title", Shown(album->GetTitle())) + Field("artist", Shown(album->GetArtist())) +
      Field("ean", Shown(album->GetEan())) + Field("date", Shown(album->GetStreetDate())) +
      Field("country", Shown(album->GetCountry())) + Field("type", Shown(album->GetAlbumType())) +
      Field("media", album->GetMediaIndex()) + Field("track", album->GetTrackNumber()) +
      Field("text", Shown(text)) + Field("error", Shown(album->GetErrorMessage()));
  klyra_free(text);
  return dump;
}

// The C functions return texts the caller must free, so each goes through Taken. A field added
// here also belongs in SongFields, or the lines no longer match.
std::string Dump(klyra_song_t* song) {
  return Field("title", Taken(klyra_song_title(song))) +
         Field("artist", Taken(klyra_song_artist(song))) +
         Field("genre", Taken(klyra_song_genre(song))) +
         Field("isrc", Taken(klyra_song_isrc(song))) +
         Field("duration", klyra_song_duration(song)) +
         Field("confidence", klyra_song_confidence(song)) +
         Field("position", klyra_song_position(song)) + Field("number", klyra_song_number(song)) +
         Field("text", Taken(klyra_song_to_text(song))) +
         Field("error", Taken(klyra_song_error_message(song))) +
         Field("track", klyra_song_track_number(song)) +
         Field("media", klyra_song_media_index(song));
}

// Field order must follow the Album overload above.
std::string Dump(klyra_album_t* album) {
  return Field("title", Taken(klyra_album_title(album))) +
         Field("artist", Taken(klyra_album_artist(album))) +
         Field("ean", Taken(klyra_album_ean(album))) +
         Field("date", Taken(klyra_album_street_date(album))) +
         Field("country", Taken(klyra_album_country(album))) +
         Field("type", Taken(klyra_album_type(album))) +
         Field("media", klyra_album_media_index(album)) +
         Field("track", klyra_album_track_number(album)) +
         Field("text", Taken(klyra_album_to_text(album))) +
         Field("error", Taken(klyra_album_error_message(album)));
}

// The left channel sets the length, so right needs at least as many samples: {1, 2} and {3, 4}
// give 1, 3, 2, 4.
std::vector<int16_t> Interleaved(const std::vector<int16_t>& left,
                                 const std::vector<int16_t>& right) {
  std::vector<int16_t> frames;
  for (size_t i = 0; i < left.size(); ++i) {
    frames.push_back(left[i]);
    frames.push_back(right[i]);
  }
  return frames;
}

}  // namespace klyra::test
