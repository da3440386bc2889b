// ComTrack: a ComSong over a CPPTrack with a second table, ITrack, in the
// same object. In: the track record (the wrapper takes its own reference);
// out: ISong as the first table (what IAlbum::GetTrack hands out) and ITrack
// through QueryInterface; both tables share one reference count.
#pragma once

#include "SDKKlyra.h"
#include "SDKKlyraCom.h"
#include "com/com_records.h"

namespace klyra::com {

class ComTrack final : public ComSong, public ITrack {
 public:
  explicit ComTrack(CPPTrack* track);

  // Answers IUnknown and ISong with the first table, ITrack with the second.
  KlyraHResult KLYRA_STDCALL QueryInterface(const KlyraGuid& riid, void** ppv) override;
  KlyraRefCount KLYRA_STDCALL AddRef() override { return ComSong::AddRef(); }
  KlyraRefCount KLYRA_STDCALL Release() override { return ComSong::Release(); }
  KlyraHResult KLYRA_STDCALL GetTrackNumber(int32_t* value) override;
  KlyraHResult KLYRA_STDCALL GetMediaIndex(int32_t* value) override;

 private:
  ~ComTrack() override = default;

  CPPTrack* track_;
};

}  // namespace klyra::com
