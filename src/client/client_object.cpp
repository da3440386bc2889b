/*
 * Ties one client's identifications, pings and upload job to a shared server address, listener and
 * error text. IdentifyAudio hands these to the identification flow together with the result list,
 * which GetResultCount and GetResult then read. IdentifyAudioFile cuts an excerpt from a WAV file
 * and goes through IdentifyAudio as well. The upload job is made on first request and kept until
 * the client is destroyed.
 */
#include "client/client_object.h"

#include <new>

#include "audio/excerpt.h"
#include "audio/wav_reader.h"
#include "base/process_values.h"
#include "base/progress.h"
#include "base/result_code.h"
#include "client/identification_flow.h"
#include "client/operation_guard.h"
#include "client/ping.h"
#include "client/records.h"
#include "client/upload_job.h"
#include "net/server_selection.h"
#include "net/service_settings.h"

namespace klyra {

ClientObject::ClientObject() : listener_(DefaultListener()), server_(CurrentSettings().server) {}

ClientObject::~ClientObject() {
  ReleaseResults();
  if (upload_ == nullptr) return;
  // The job may outlive the client; the client's listener need not.
  static_cast<UploadJobObject*>(upload_)->SetListener(nullptr);
  // Gives back the client's own reference; a host that took one keeps the job alive.
  upload_->Release();
}

void ClientObject::ReleaseResults() { ReleaseAll(results_); }

void ClientObject::Register(const char* clientId) {
  RunGuardedAction(error_, "Register", [&] { SetClientId(clientId); });
}

void ClientObject::SetUserIdOverride(const char* text) {
  // The qualified name reaches the namespace's function; the bare name would find this method and
  // call it again without end.
  RunGuardedAction(error_, "SetUserIdOverride", [&] { klyra::SetUserIdOverride(text); });
}

const char* ClientObject::GetVersion() { return KLYRA_VERSION; }

int32_t ClientObject::IdentifyAudio(const int16_t* samples, int32_t count, int32_t sampleRate,
                                    int32_t offsetMs, int32_t durationMs, int32_t action) {
  const IdentifyAudioRequest request{samples, count, sampleRate, offsetMs, durationMs, action};
  return IdentifyAudioInternal(request, IdentifyClientFields{server_, listener_, error_, results_});
}

int32_t ClientObject::IdentifyAudioFile(const char* path, int32_t action) {
  // Tested before the file is opened, so a missing client id is reported even when the path is
  // wrong too.
  if (ClientId() == nullptr) {
    error_.Format("Register() method must be called (with a valid client ID) !");
    return kUsageError;
  }
  return RunGuarded(error_, "IdentifyAudioFile", [&]() -> int32_t {
    WavFormatInfo info;
    WavReader reader(path, info);
    Excerpt excerpt;
    const ExcerptStatus status = ReadExcerpt(reader, info, excerpt);
    if (status != ExcerptStatus::kOk) {
      // The message goes in as an argument, so that a percent sign in it is not read as a format.
      error_.Format("%s", ExcerptMessage(status));
      return kFailure;
    }
    // Through the table, as a host would call it.
    IdentificationClient* self = this;
    return self->IdentifyAudio(excerpt.samples.data(), static_cast<int32_t>(excerpt.samples.size()),
                               static_cast<int32_t>(excerpt.sampleRate), excerpt.offsetMs(),
                               excerpt.durationMs(), action);
  });
}

int32_t ClientObject::GetResultCount() { return static_cast<int32_t>(results_.size()); }

// The song is lent from the result list without a new reference, so a caller that keeps it past
// ReleaseResults must call AddRef.
Song* ClientObject::GetResult(int32_t index) {
  if (index < 0 || index >= GetResultCount()) return nullptr;
  return results_[static_cast<size_t>(index)];
}

const char* ClientObject::GetErrorMessage() { return error_.Text(); }

void ClientObject::SetListener(ProgressListener* listener) {
  // Null selects the default listener, and a job already created is switched too, so that client
  // and job keep the same one.
  listener_ = listener != nullptr ? listener : DefaultListener();
  if (upload_ != nullptr) static_cast<UploadJobObject*>(upload_)->SetListener(listener_);
}

int32_t ClientObject::Ping() { return RunPing(server_, listener_, error_); }

UploadJob* ClientObject::CreateUpload() {
  return RunGuardedValue<UploadJob*>(error_, "CreateUpload", nullptr, [&]() -> UploadJob* {
    // Later calls return the same job, with whatever was set on it before, and do not select a
    // server again.
    if (upload_ == nullptr) {
      // Must run before the job is built, since the constructor is given server_.
      SelectServer(server_);
      upload_ = new UploadJobObject(server_, listener_);
    }
    // No reference is added for the caller: this one is the client's, given back in the
    // destructor. A handle over the job needs its own AddRef.
    return upload_;
  });
}

void ClientObject::AddRef() { ++references_; }

// The cast is unchecked, so the client must really be a ClientObject.
const ServerAddress& ClientServer(IdentificationClient* client) {
  return static_cast<ClientObject*>(client)->Server();
}

// The last release runs the destructor, which gives back the results and the upload job.
void ClientObject::Release() {
  if (--references_ == 0) delete this;
}

}  // namespace klyra
