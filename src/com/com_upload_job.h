// ComUploadJob: the IUploadJob wrapper around a client's UploadJob. In: the
// job, on which the wrapper takes a reference of its own; out: IUploadJob
// operations forwarding to it (BSTR tags converted to 8-bit texts).
#pragma once

#include "SDKKlyra.h"
#include "SDKKlyraCom.h"
#include "com/com_object.h"

namespace klyra::com {

class ComUploadJob final : public ComObject<IUploadJob> {
 public:
  explicit ComUploadJob(UploadJob* job);

  KlyraHResult KLYRA_STDCALL QueryInterface(const KlyraGuid& riid, void** ppv) override;
  KlyraHResult KLYRA_STDCALL StartFingerprint(int32_t sampleRate) override;
  KlyraHResult KLYRA_STDCALL FeedSamples(const int16_t* samples, int32_t count) override;
  KlyraHResult KLYRA_STDCALL SetTitle(KlyraBstr text) override;
  KlyraHResult KLYRA_STDCALL SetArtist(KlyraBstr text) override;
  KlyraHResult KLYRA_STDCALL SetGenre(KlyraBstr text) override;
  KlyraHResult KLYRA_STDCALL SetAlbum(KlyraBstr text) override;
  KlyraHResult KLYRA_STDCALL SetReleaseDate(KlyraBstr text) override;
  KlyraHResult KLYRA_STDCALL SetTrackNumber(int32_t number) override;
  KlyraHResult KLYRA_STDCALL SetMediaIndex(int32_t number) override;
  KlyraHResult KLYRA_STDCALL Upload() override;
  KlyraHResult KLYRA_STDCALL GetErrorMessage(KlyraBstr* message) override;

 private:
  ~ComUploadJob() override;

  UploadJob* job_;
};

}  // namespace klyra::com
