// The song functions of klyra.h (matches and tracks): each forwards to one
// slot of the Song table, the track numbers to the CPPTrack slots.
#include "base/owned_copy.h"
#include "capi/c_export.h"
#include "capi/handles.h"
#include "capi/mono_samples.h"

using klyra::OwnedCopy;
using klyra::capi::MonoSamples;
using klyra::capi::NewHandle;

// Null is accepted and does nothing. The other functions here use the handle without a check and
// need a live one.
KLYRA_C_EXPORT void KLYRA_C_CALL klyra_song_release(klyra_song_t* song) {
  if (song == nullptr) return;
  // Gives back the one reference this handle holds; the song lives on while another holder has its
  // own, so the handle is deleted separately.
  song->table->Release();
  delete song;
}

// The caller gets a copy to give back with klyra_free, so the text stays valid after the song is
// released. A null title stays null.
KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_song_title(klyra_song_t* song) {
  return OwnedCopy(song->table->GetTitle());
}

KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_song_artist(klyra_song_t* song) {
  return OwnedCopy(song->table->GetArtist());
}

KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_song_genre(klyra_song_t* song) {
  return OwnedCopy(song->table->GetGenre());
}

KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_song_isrc(klyra_song_t* song) {
  return OwnedCopy(song->table->GetIsrc());
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_song_duration(klyra_song_t* song) {
  return song->table->GetDuration();
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_song_confidence(klyra_song_t* song) {
  return song->table->GetConfidence();
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_song_position(klyra_song_t* song) {
  return song->table->GetPosition();
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_song_number(klyra_song_t* song) {
  return song->table->GetSongNumber();
}

// A handle made from a match has a null track, which gives -1; the number is read through the
// CPPTrack slot for album tracks alone.
KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_song_track_number(klyra_song_t* song) {
  return song->track != nullptr ? song->track->GetTrackNumber() : -1;
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_song_media_index(klyra_song_t* song) {
  return song->track != nullptr ? song->track->GetMediaIndex() : -1;
}

// ToText already returns malloc'd text, so it is passed on without OwnedCopy; a second copy would
// leak the first.
KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_song_to_text(klyra_song_t* song) {
  return song->table->ToText();
}

// A refusal written by klyra_song_verify is reported while the table's text still equals the one
// seen at the refusal; once that text differs, the table's is reported.
KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_song_error_message(klyra_song_t* song) {
  return song->error.Copy(song->table->GetErrorMessage());
}

// The callback is kept in the handle, not the song, and takes effect when klyra_song_verify or
// klyra_song_query_albums installs song->progress.
KLYRA_C_EXPORT void KLYRA_C_CALL klyra_song_set_progress(klyra_song_t* song,
                                                         klyra_progress_fn progress, void* user) {
  song->progress.Set(progress, user);
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_song_verify(klyra_song_t* song, const int16_t* samples,
                                                      int32_t frames, int32_t channels,
                                                      int32_t rate, int32_t offset_ms,
                                                      int32_t duration_ms, int32_t* matched,
                                                      int32_t* position) {
  // Must come before MonoSamples, which treats a count other than 1 as two channels and would step
  // through three-channel frames two samples at a time.
  if (!MonoSamples::Accepts(channels)) {
    return song->error.RefuseChannels(__func__, song->table->GetErrorMessage());
  }
  const MonoSamples mono(samples, frames, channels);
  int32_t matchedFlag = 0;
  int32_t matchedAt = 0;
  song->table->SetListener(song->progress.Begin(song->wait->maxWaitMs));
  const int32_t code = song->table->Verify(mono.Data(), frames, rate, offset_ms, duration_ms,
                                           &matchedFlag, &matchedAt);
  // The listener is part of the handle, while the song may outlive it, so the pointer must not
  // stay in the table after the operation.
  song->table->SetListener(nullptr);
  // On another code the caller's variables keep their old values. Either pointer may be null when
  // that answer is not wanted.
  if (code == KLYRA_OK) {
    if (matched != nullptr) *matched = matchedFlag;
    if (position != nullptr) *position = matchedAt;
  }
  return code;
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_song_query_albums(klyra_song_t* song) {
  // Several handles may share one song: each installs its own listener only
  // for the duration of its operation.
  song->table->SetListener(song->progress.Begin(song->wait->maxWaitMs));
  const int32_t code = song->table->QueryAlbums();
  song->table->SetListener(nullptr);
  return code;
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_song_album_count(klyra_song_t* song) {
  return song->table->GetAlbumCount();
}

// The album handle shares the song's wait bound, so a later change of the client's bound reaches
// it too. Null means no album at this index or no memory for the handle.
KLYRA_C_EXPORT klyra_album_t* KLYRA_C_CALL klyra_song_album(klyra_song_t* song, int32_t index) {
  Album* album = song->table->GetAlbum(index);
  if (album == nullptr) return nullptr;
  // NewHandle expects the reference to be taken already and gives it back itself if it cannot make
  // the handle, so no release is needed here.
  album->AddRef();
  return NewHandle<klyra_album_t>(album, song->wait);
}
