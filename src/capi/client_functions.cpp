// The client functions of klyra.h: each forwards to one slot of the
// IdentificationClient table made by DllFactory2.
#include <memory>
#include <new>

#include "base/owned_copy.h"
#include "capi/c_export.h"
#include "capi/handles.h"
#include "capi/log_sink.h"
#include "capi/mono_samples.h"
#include "client/client_object.h"

using klyra::OwnedCopy;
using klyra::capi::MonoSamples;
using klyra::capi::NewHandle;
using klyra::capi::SharedWaitBound;

namespace {

// Runs one operation of the client's table under the handle's listener, begun
// with its bound, and notes the address a failed connection tried.
template <class Operation>
int32_t RunWaiting(klyra_client_t* client, Operation&& operation) {
  // The deadline is fixed here, so a bound changed during the operation counts from the next one.
  client->table->SetListener(client->progress.Begin(client->wait->maxWaitMs));
  const int32_t code = operation();
  // Taken off again before returning, so the table is not left with a pointer into a handle that
  // may be deleted.
  client->table->SetListener(nullptr);
  // Read after the operation, so that NoteAddress gets the address as the operation left it.
  const klyra::ServerAddress& server = klyra::ClientServer(client->table);
  return client->error.NoteAddress(code, client->table->GetErrorMessage(), server.Host(),
                                   server.Port());
}

}  // namespace

// The bound is allocated before the table, so that running out of memory there leaves no table to
// release. The exception is caught because a C caller could not handle it; null reports the
// failure instead.
KLYRA_C_EXPORT klyra_client_t* KLYRA_C_CALL klyra_client_create(void) {
  SharedWaitBound bound;
  try {
    bound = std::make_shared<klyra::capi::WaitBound>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  klyra::capi::ApplyDefaultLogSink();
  IdentificationClient* table = DllFactory2();
  // The handle takes over this reference to the bound. Song and upload handles made from the
  // client are given the same object.
  return table != nullptr ? NewHandle<klyra_client_t>(table, std::move(bound)) : nullptr;
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_client_release(klyra_client_t* client) {
  if (client == nullptr) return;
  // Release has to come first, while the handle still holds the table pointer.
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

// Asks the handle's error rather than copying the table's text directly: calls refused in these
// functions do not reach the table's operation, so its message alone would miss them.
KLYRA_C_EXPORT char* KLYRA_C_CALL klyra_client_error_message(klyra_client_t* client) {
  return client->error.Copy(client->table->GetErrorMessage());
}

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_client_set_progress(klyra_client_t* client,
                                                           klyra_progress_fn progress, void* user) {
  // With a null callback every stage goes on, and the wait bound still applies. The user pointer
  // is kept as given, so it must stay valid for as long as the callback can be called.
  client->progress.Set(progress, user);
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_client_set_max_wait(klyra_client_t* client,
                                                              int32_t max_wait_ms) {
  // Begin would take a negative value for no bound, just like 0, so it is refused here and the
  // earlier bound stays in force.
  if (max_wait_ms < 0) {
    return client->error.Refuse(__func__, "max_wait_ms is negative",
                                client->table->GetErrorMessage());
  }
  // Written into the shared object, not replaced by a new one, so handles already made from this
  // client see the change at their next Begin.
  client->wait->maxWaitMs = max_wait_ms;
  return KLYRA_OK;
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_client_identify_file(klyra_client_t* client,
                                                               const char* path, int32_t action) {
  // The table would open a null path.
  if (path == nullptr) {
    return client->error.Refuse(__func__, "path is null", client->table->GetErrorMessage());
  }
  // The lambda may capture by reference because RunWaiting calls it before returning.
  return RunWaiting(client, [&] { return client->table->IdentifyAudioFile(path, action); });
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_client_identify_samples(
    klyra_client_t* client, const int16_t* samples, int32_t frames, int32_t channels, int32_t rate,
    int32_t offset_ms, int32_t duration_ms, int32_t action) {
  // Checked before MonoSamples is built, so an unaccepted channel count is refused without
  // touching the samples.
  if (!MonoSamples::Accepts(channels)) {
    return client->error.RefuseChannels(__func__, client->table->GetErrorMessage());
  }
  // Kept outside the lambda so that it lives until the identification ends. The frame count is
  // passed on unchanged because it does not depend on the channels: 1000 stereo frames are 2000
  // values, and 1000 once mono.
  const MonoSamples mono(samples, frames, channels);
  return RunWaiting(client, [&] {
    return client->table->IdentifyAudio(mono.Data(), frames, rate, offset_ms, duration_ms, action);
  });
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_client_result_count(klyra_client_t* client) {
  return client->table->GetResultCount();
}

KLYRA_C_EXPORT klyra_song_t* KLYRA_C_CALL klyra_client_result(klyra_client_t* client,
                                                              int32_t index) {
  Song* song = client->table->GetResult(index);
  if (song == nullptr) return nullptr;
  // Gives the song handle its own reference, so that it does not lean on the one behind the
  // client's result list.
  song->AddRef();
  return NewHandle<klyra_song_t>(song, client->wait);
}

KLYRA_C_EXPORT int32_t KLYRA_C_CALL klyra_client_ping(klyra_client_t* client) {
  // Runs under the listener as well, so the host's callback and the wait bound can end a ping.
  return RunWaiting(client, [&] { return client->table->Ping(); });
}

KLYRA_C_EXPORT klyra_upload_t* KLYRA_C_CALL klyra_client_upload(klyra_client_t* client) {
  UploadJob* job = client->table->CreateUpload();
  if (job == nullptr) return nullptr;
  // The upload handle takes its own reference to the job, as a song handle does, and the client's
  // wait bound with it.
  job->AddRef();
  return NewHandle<klyra_upload_t>(job, client->wait);
}
