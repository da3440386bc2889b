// The album functions of klyra.h: each forwards to one slot of the Album
// table; its tracks come out as song handles over their CPPTrack tables. The
// track query waits under the album's bound (the client's it came from).
#include "base/owned_copy.h"
#include "capi/c_export.h"
#include "capi/handles.h"
#include "client/records.h"

using klyra::OwnedCopy;
using klyra::capi::NewHandle;

// A null handle is ignored. The table is released before the delete, which takes away the pointer
// to it.
KLYRA_C_EXPORT void KLYRA_C_CALL klyra_album_release(klyra_album_t* album) {
  if (album == nullptr) return;
  album->table->Release();
  delete album;
}

// The host gets a copy it must free, because the text itself stays with the table; a null text
// comes out as null. The other text getters work the same way.
KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_album_title(klyra_album_t* album) {
  return OwnedCopy(album->table->GetTitle());
}

KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_album_artist(klyra_album_t* album) {
  return OwnedCopy(album->table->GetArtist());
}

KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_album_ean(klyra_album_t* album) {
  return OwnedCopy(album->table->GetEan());
}

KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_album_street_date(klyra_album_t* album) {
  return OwnedCopy(album->table->GetStreetDate());
}

KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_album_country(klyra_album_t* album) {
  return OwnedCopy(album->table->GetCountry());
}

KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_album_type(klyra_album_t* album) {
  return OwnedCopy(album->table->GetAlbumType());
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_album_media_index(klyra_album_t* album) {
  return album->table->GetMediaIndex();
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_album_track_number(klyra_album_t* album) {
  return album->table->GetTrackNumber();
}

// Passed on without OwnedCopy, unlike the other texts here: copying it would lose the pointer
// ToText returned.
KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_album_to_text(klyra_album_t* album) {
  return album->table->ToText();
}

KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_album_error_message(klyra_album_t* album) {
  return OwnedCopy(album->table->GetErrorMessage());
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_album_query_tracks(klyra_album_t* album) {
  // Begin turns the bound as it stands now into a deadline for this query alone. With 5000, the
  // first waiting stage asked 5000 ms or more after this line ends the wait.
  klyra::SetAlbumListener(album->table, album->listener.Begin(album->wait->maxWaitMs));
  const int32_t code = album->table->QueryTracks();
  // The listener is a member of the handle, so the table must not go on using it after the query.
  klyra::SetAlbumListener(album->table, nullptr);
  return code;
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_album_track_count(klyra_album_t* album) {
  return album->table->GetTrackCount();
}

KLYRA_C_EXPORT klyra_song_t* KLYRA_C_CALL klyra_album_track(klyra_album_t* album, int32_t index) {
  CPPTrack* track = album->table->GetTrack(index);
  if (track == nullptr) return nullptr;
  // The new handle needs a reference of its own beside the table's. A second call with the same
  // index makes another handle, with another reference.
  track->AddRef();
  return NewHandle<klyra_song_t>(track, album->wait);
}
