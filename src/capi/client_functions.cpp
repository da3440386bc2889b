// The client functions of klyra.h: each forwards to one slot of the
// IdentificationClient table made by DllFactory2.
#include "base/owned_copy.h"
#include "capi/c_export.h"
#include "capi/handles.h"
#include "capi/mono_samples.h"

using klyra::OwnedCopy;
using klyra::capi::MonoSamples;
using klyra::capi::NewHandle;

KLYRA_C_EXPORT klyra_client_t* KLYRA_C_CALL klyra_client_create(void) {
  IdentificationClient* table = DllFactory2();
  return table != nullptr ? NewHandle<klyra_client_t>(table) : nullptr;
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_client_release(klyra_client_t* client) {
  if (client == nullptr) return;
  client->table->Release();
  delete client;
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_client_register(klyra_client_t* client,
                                                       const char* client_id) {
  client->table->Register(client_id);
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_client_set_user_id_override(klyra_client_t* client,
                                                                   const char* text) {
  client->table->SetUserIdOverride(text);
}

KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_client_version(klyra_client_t* client) {
  return OwnedCopy(client->table->GetVersion());
}

KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_client_error_message(klyra_client_t* client) {
  return client->error.Copy(client->table->GetErrorMessage());
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_client_set_progress(klyra_client_t* client,
                                                           klyra_progress_fn progress, void* user) {
  client->progress.Set(progress, user);
  client->table->SetListener(client->progress.ForTable());
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_client_identify_file(klyra_client_t* client,
                                                               const char* path, int32_t action) {
  // The table would open a null path.
  if (path == nullptr) {
    return client->error.Refuse(__func__, "path is null", client->table->GetErrorMessage());
  }
  return client->table->IdentifyAudioFile(path, action);
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_client_identify_samples(
    klyra_client_t* client, const int16_t* samples, int32_t frames, int32_t channels, int32_t rate,
    int32_t offset_ms, int32_t duration_ms, int32_t action) {
  if (!MonoSamples::Accepts(channels)) {
    return client->error.RefuseChannels(__func__, client->table->GetErrorMessage());
  }
  const MonoSamples mono(samples, frames, channels);
  return client->table->IdentifyAudio(mono.Data(), frames, rate, offset_ms, duration_ms, action);
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_client_result_count(klyra_client_t* client) {
  return client->table->GetResultCount();
}

KLYRA_C_EXPORT klyra_song_t* KLYRA_C_CALL klyra_client_result(klyra_client_t* client,
                                                              int32_t index) {
  Song* song = client->table->GetResult(index);
  if (song == nullptr) return nullptr;
  song->AddRef();
  return NewHandle<klyra_song_t>(song);
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_client_ping(klyra_client_t* client) {
  return client->table->Ping();
}

KLYRA_C_EXPORT klyra_upload_t* KLYRA_C_CALL klyra_client_upload(klyra_client_t* client) {
  UploadJob* job = client->table->CreateUpload();
  if (job == nullptr) return nullptr;
  job->AddRef();
  return NewHandle<klyra_upload_t>(job);
}
