// ComIdentificationClient: the main COM object. In: an IdentificationClient
// whose one reference the object takes over (the class factory passes a new
// ClientObject) and releases when it is destroyed; out: IIdentificationClient
// operations forwarding to it, the song list of ComSong wrappers rebuilt after
// every identification, and the upload wrapper made on first use.
#pragma once

#include "SDKKlyra.h"
#include "SDKKlyraCom.h"
#include "com/com_object.h"
#include "com/com_records.h"
#include "com/com_upload_job.h"
#include "com/wrapper_list.h"

namespace klyra::com {

class ComIdentificationClient final : public ComObject<IIdentificationClient> {
 public:
  explicit ComIdentificationClient(IdentificationClient* client);

  KlyraHResult KLYRA_STDCALL QueryInterface(const KlyraGuid& riid, void** ppv) override;
  KlyraHResult KLYRA_STDCALL Register(KlyraBstr clientId) override;
  KlyraHResult KLYRA_STDCALL GetVersion(KlyraBstr* version) override;
  KlyraHResult KLYRA_STDCALL IdentifyAudio(const int16_t* samples, int32_t count,
                                           int32_t sampleRate, int32_t offsetMs, int32_t durationMs,
                                           int32_t action) override;
  KlyraHResult KLYRA_STDCALL IdentifyAudioFile(KlyraBstr path, int32_t action) override;
  KlyraHResult KLYRA_STDCALL GetResultCount(int32_t* count) override;
  KlyraHResult KLYRA_STDCALL GetResult(int32_t index, ISong** result) override;
  KlyraHResult KLYRA_STDCALL GetErrorMessage(KlyraBstr* message) override;
  KlyraHResult KLYRA_STDCALL SetListener(IProgressCallback* callback) override;
  KlyraHResult KLYRA_STDCALL CreateUpload(IUploadJob** upload) override;
  KlyraHResult KLYRA_STDCALL SetUserIdOverride(KlyraBstr text) override;

 private:
  ~ComIdentificationClient() override;
  // Wraps the client's current result list in new ComSong wrappers.
  void RefreshResults();

  IdentificationClient* client_;
  WrapperList<ComSong> songs_;
  ComUploadJob* upload_ = nullptr;
};

}  // namespace klyra::com
