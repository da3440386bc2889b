/*
 * Keeps a client's state between the host's calls: the server taken from the process settings at
 * creation, the listener, the result list and the error text. A client starts with one reference;
 * the Release that brings the count to zero deletes it and gives up its references on the results
 * and the upload job.
 */
#include "client/identification_client.h"

#include <cstring>

#include "client/process_values.h"
#include "client/progress.h"
#include "client/result_code.h"

namespace klyra {

ClientObject::ClientObject() : listener_(DefaultListener()) {
  const ServiceSettings& settings = CurrentSettings();
  // Copies sizeof(host_) bytes whatever the length of the name, so serverHost must be at least
  // that large.
  std::memcpy(host_, settings.serverHost, sizeof(host_));
  port_ = settings.serverPort;
}

ClientObject::~ClientObject() {
  ReleaseResults();
  if (upload_ != nullptr) upload_->Release();
}

void ClientObject::ReleaseResults() {
  // Drops only the list's reference: a song the host has AddRef'd outlives the list.
  for (Song* song : results_) song->Release();
  results_.clear();
}

void ClientObject::Register(const char* clientId) { SetClientId(clientId); }

// The klyra:: qualifier picks the free function; the bare name would find this method and recurse.
void ClientObject::SetUserIdOverride(const char* text) { klyra::SetUserIdOverride(text); }

const char* ClientObject::GetVersion() { return "2.4.3"; }

int32_t ClientObject::IdentifyAudio(const int16_t*, int32_t, int32_t, int32_t, int32_t,
                                    int32_t) {
  error_.Format("IdentifyAudio is not available yet");
  return kFailure;
}

int32_t ClientObject::IdentifyAudioFile(const char*, int32_t) {
  error_.Format("IdentifyAudioFile is not available yet");
  return kFailure;
}

int32_t ClientObject::GetResultCount() { return static_cast<int32_t>(results_.size()); }

Song* ClientObject::GetResult(int32_t index) {
  if (index < 0 || index >= GetResultCount()) return nullptr;
  return results_[static_cast<size_t>(index)];
}

const char* ClientObject::GetErrorMessage() { return error_.Text(); }

void ClientObject::SetListener(ProgressListener* listener) {
  listener_ = listener != nullptr ? listener : DefaultListener();
}

int32_t ClientObject::Ping() {
  error_.Format("Ping is not available yet");
  return kFailure;
}

UploadJob* ClientObject::CreateUpload() { return nullptr; }

void ClientObject::AddRef() { ++references_; }

void ClientObject::Release() {
  if (--references_ == 0) delete this;
}

}  // namespace klyra
