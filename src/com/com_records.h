// ComSong: the ISong wrapper around one Song record (or, as the base of
// ComTrack, a CPPTrack). In: the record, on which the wrapper takes a
// reference of its own for its whole life; out: ISong operations forwarding
// to it, and the album list of ComAlbum wrappers built by QueryAlbums.
#pragma once

#include "SDKKlyra.h"
#include "SDKKlyraCom.h"
#include "com/com_object.h"
#include "com/wrapper_list.h"

namespace klyra::com {

class ComAlbum;

class ComSong : public ComObject<ISong> {
 public:
  explicit ComSong(Song* song);

  // Answers IUnknown and ISong (a plain song refuses ITrack).
  KlyraHResult KLYRA_STDCALL QueryInterface(const KlyraGuid& riid, void** ppv) override;
  KlyraHResult KLYRA_STDCALL GetConfidence(int32_t* value) override;
  KlyraHResult KLYRA_STDCALL GetTitle(KlyraBstr* text) override;
  KlyraHResult KLYRA_STDCALL GetArtist(KlyraBstr* text) override;
  KlyraHResult KLYRA_STDCALL GetGenre(KlyraBstr* text) override;
  KlyraHResult KLYRA_STDCALL GetIsrc(KlyraBstr* text) override;
  KlyraHResult KLYRA_STDCALL GetDuration(int32_t* value) override;
  KlyraHResult KLYRA_STDCALL QueryAlbums() override;
  KlyraHResult KLYRA_STDCALL GetAlbumCount(int32_t* count) override;
  KlyraHResult KLYRA_STDCALL GetAlbum(int32_t index, IAlbum** album) override;
  KlyraHResult KLYRA_STDCALL SetListener(IProgressCallback* callback) override;
  KlyraHResult KLYRA_STDCALL GetSongNumber(int32_t* value) override;
  KlyraHResult KLYRA_STDCALL GetPosition(int32_t* value) override;
  KlyraHResult KLYRA_STDCALL Verify(const int16_t* samples, int32_t count, int32_t sampleRate,
                                    int32_t offsetMs, int32_t durationMs, int32_t* matched,
                                    int32_t* position) override;

 protected:
  ~ComSong() override;

 private:
  Song* song_;
  WrapperList<ComAlbum> albums_;
};

}  // namespace klyra::com
