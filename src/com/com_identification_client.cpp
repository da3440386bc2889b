/*
 * Exposes an IdentificationClient through COM by converting arguments, forwarding the call and
 * mapping the result code to an HRESULT. Each identification that reaches the client is followed
 * by RefreshResults, which keeps the wrapper list in step with the client's results. The upload
 * wrapper is made once and kept until the object is destroyed.
 */
#include "com/com_identification_client.h"

#include "com/bstr_text.h"
#include "com/com_call.h"
#include "com/interface_query.h"
#include "com/progress_adapter.h"
#include "com/result_mapping.h"

namespace klyra::com {

// No AddRef here: the caller's reference passes to this object, and the destructor releases it.
ComIdentificationClient::ComIdentificationClient(IdentificationClient* client) : client_(client) {}

ComIdentificationClient::~ComIdentificationClient() {
  // The wrappers are let go before the client whose results and upload job they were made from.
  songs_.Clear();
  if (upload_ != nullptr) upload_->Release();
  client_->Release();
}

KlyraHResult ComIdentificationClient::QueryInterface(const KlyraGuid& riid, void** ppv) {
  const bool answered =
      SameGuid(riid, KLYRA_IID_IUnknown) || SameGuid(riid, IID_IIdentificationClient);
  return AnswerQuery(answered ? static_cast<IIdentificationClient*>(this) : nullptr, ppv);
}

KlyraHResult ComIdentificationClient::Register(KlyraBstr clientId) {
  return PassText(clientId, [&](const char* id) { client_->Register(id); });
}

KlyraHResult ComIdentificationClient::GetVersion(KlyraBstr* version) {
  return StoreText(client_->GetVersion(), version);
}

KlyraHResult ComIdentificationClient::IdentifyAudio(const int16_t* samples, int32_t count,
                                                    int32_t sampleRate, int32_t offsetMs,
                                                    int32_t durationMs, int32_t action) {
  return ComCall([&] {
    // An unknown action is refused before the client is called, so the earlier results and their
    // wrappers stay as they were.
    if (!IsKnownAction(action)) return KLYRA_E_INVALIDARG;
    const int32_t code =
        client_->IdentifyAudio(samples, count, sampleRate, offsetMs, durationMs, action);
    // Runs whatever the code was, so that after a failure the wrappers still mirror the client's
    // list and not the previous identification.
    RefreshResults();
    return MapResultCode(code);
  });
}

KlyraHResult ComIdentificationClient::IdentifyAudioFile(KlyraBstr path, int32_t action) {
  return ComCall([&] {
    // A null or unconvertible path gives a null text, which is handed to the client as it is.
    const BstrText file(path);
    if (!IsKnownAction(action)) return KLYRA_E_INVALIDARG;
    const int32_t code = client_->IdentifyAudioFile(file.Get(), action);
    RefreshResults();
    return MapResultCode(code);
  });
}

void ComIdentificationClient::RefreshResults() {
  songs_.Rebuild(client_->GetResultCount(), [&](int32_t index) -> ComSong* {
    Song* song = client_->GetResult(index);
    return song != nullptr ? new ComSong(song) : nullptr;
  });
}

KlyraHResult ComIdentificationClient::GetResultCount(int32_t* count) {
  return StoreNumber(count, client_->GetResultCount());
}

KlyraHResult ComIdentificationClient::GetResult(int32_t index, ISong** result) {
  return songs_.Get(index, result);
}

KlyraHResult ComIdentificationClient::GetErrorMessage(KlyraBstr* message) {
  return StoreText(client_->GetErrorMessage(), message);
}

KlyraHResult ComIdentificationClient::SetListener(IProgressCallback* callback) {
  return ComCall([&] {
    client_->SetListener(ListenerFor(callback));
    return KLYRA_S_OK;
  });
}

KlyraHResult ComIdentificationClient::CreateUpload(IUploadJob** upload) {
  return ComCall([&] {
    // Raises for a null out address before anything is created, which ComCall answers with
    // E_POINTER.
    IUploadJob*& out = OutValue(upload);
    // Only the first call creates a job. Later calls return the same wrapper, so tags and samples
    // already given to it are still there.
    if (upload_ == nullptr) {
      UploadJob* job = client_->CreateUpload();
      if (job == nullptr) {
        out = nullptr;
        return KLYRA_E_OUTOFMEMORY;
      }
      upload_ = new ComUploadJob(job);
    }
    out = upload_;
    return KLYRA_S_OK;
  });
}

KlyraHResult ComIdentificationClient::SetUserIdOverride(KlyraBstr text) {
  return PassText(text, [&](const char* value) { client_->SetUserIdOverride(value); });
}

}  // namespace klyra::com
