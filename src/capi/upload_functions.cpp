// The upload functions of klyra.h: each forwards to one slot of the client's
// UploadJob table, except the song id, which no slot gives and the job object
// itself keeps.
#include "base/owned_copy.h"
#include "capi/c_export.h"
#include "capi/handles.h"
#include "capi/mono_samples.h"
#include "client/upload_job.h"

using klyra::capi::MonoSamples;

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_upload_release(klyra_upload_t* upload) {
  if (upload == nullptr) return;
  // Gives back the handle's reference; the job lives on while its client or another handle still
  // holds one.
  upload->table->Release();
  delete upload;
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_upload_set_title(klyra_upload_t* upload, const char* text) {
  upload->table->SetTitle(text);
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_upload_set_artist(klyra_upload_t* upload, const char* text) {
  upload->table->SetArtist(text);
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_upload_set_genre(klyra_upload_t* upload, const char* text) {
  upload->table->SetGenre(text);
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_upload_set_album(klyra_upload_t* upload, const char* text) {
  upload->table->SetAlbum(text);
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_upload_set_release_date(klyra_upload_t* upload,
                                                               const char* text) {
  upload->table->SetReleaseDate(text);
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_upload_set_track_number(klyra_upload_t* upload,
                                                               int32_t number) {
  upload->table->SetTrackNumber(number);
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_upload_set_media_index(klyra_upload_t* upload,
                                                              int32_t number) {
  upload->table->SetMediaIndex(number);
}

// klyra_upload_feed takes no rate, so the samples fed afterwards must be at the rate given here.
KLYRA_C_EXPORT void KLYRA_C_CALL klyra_upload_start(klyra_upload_t* upload, int32_t rate) {
  upload->table->StartFingerprint(rate);
}

// Checks its arguments in the order channels, frames, samples, and reports the first that fails. A
// refusal leaves its text in the handle for klyra_upload_error_message and feeds nothing to the
// job.
KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_upload_feed(klyra_upload_t* upload,
                                                      const int16_t* samples, int32_t frames,
                                                      int32_t channels) {
  if (!MonoSamples::Accepts(channels)) {
    return upload->error.RefuseChannels(__func__, upload->table->GetErrorMessage());
  }
  // The table ignores both without a word.
  if (frames < 0) {
    return upload->error.Refuse(__func__, "frames is negative", upload->table->GetErrorMessage());
  }
  // Null with zero frames is let through: it passes as an empty block and returns KLYRA_OK.
  if (samples == nullptr && frames > 0) {
    return upload->error.Refuse(__func__, "samples is null", upload->table->GetErrorMessage());
  }
  // The frame count stays right after the mix to one channel: 1000 stereo frames are 2000 samples
  // in and 1000 out.
  const MonoSamples mono(samples, frames, channels);
  upload->table->FeedSamples(mono.Data(), frames);
  return KLYRA_OK;
}

// Installs the handle's listener with the current wait bound, sends, removes the listener, then
// adds the server's address to a connection failure's text.
KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_upload_send(klyra_upload_t* upload) {
  klyra::SetUploadListener(upload->table, upload->listener.Begin(upload->wait->maxWaitMs));
  const int32_t code = upload->table->Upload();
  // The client keeps the job beyond this handle's life, so the job must not go on pointing to the
  // handle's listener.
  klyra::SetUploadListener(upload->table, nullptr);
  const klyra::ServerAddress& server = klyra::UploadServer(upload->table);
  // The code comes back unchanged. A KLYRA_NETWORK_ERROR with "connect() failed" in its text gains
  // the address: host ::1 and port 80 append " ([::1]:80)".
  return upload->error.NoteAddress(code, upload->table->GetErrorMessage(), server.Host(),
                                   server.Port());
}

// Shows the handle's own refusal or address text until the table's text differs from the one it
// was written over.
KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_upload_error_message(klyra_upload_t* upload) {
  return upload->error.Copy(upload->table->GetErrorMessage());
}

// The copy belongs to the caller and is given back with klyra_free; a null id stays null.
KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_upload_song_id(klyra_upload_t* upload) {
  return klyra::OwnedCopy(klyra::UploadedSongId(upload->table));
}

KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_upload_service_text(klyra_upload_t* upload) {
  return klyra::OwnedCopy(klyra::UploadServiceText(upload->table));
}
