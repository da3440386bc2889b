// ComAlbum: the IAlbum wrapper around one Album record. In: the album, on
// which the wrapper takes a reference of its own; out: IAlbum operations
// forwarding to it and the track list of ComTrack wrappers that QueryTracks
// builds.
#pragma once

#include "SDKKlyra.h"
#include "SDKKlyraCom.h"
#include "com/com_object.h"
#include "com/com_track.h"
#include "com/wrapper_list.h"

namespace klyra::com {

class ComAlbum final : public ComObject<IAlbum> {
 public:
  explicit ComAlbum(Album* album);

  KlyraHResult KLYRA_STDCALL QueryInterface(const KlyraGuid& riid, void** ppv) override;
  KlyraHResult KLYRA_STDCALL GetTitle(KlyraBstr* text) override;
  KlyraHResult KLYRA_STDCALL GetArtist(KlyraBstr* text) override;
  KlyraHResult KLYRA_STDCALL GetEan(KlyraBstr* text) override;
  KlyraHResult KLYRA_STDCALL GetStreetDate(KlyraBstr* text) override;
  KlyraHResult KLYRA_STDCALL GetCountry(KlyraBstr* text) override;
  KlyraHResult KLYRA_STDCALL GetAlbumType(KlyraBstr* text) override;
  KlyraHResult KLYRA_STDCALL GetMediaIndex(int32_t* value) override;
  KlyraHResult KLYRA_STDCALL GetTrackNumber(int32_t* value) override;
  KlyraHResult KLYRA_STDCALL QueryTracks() override;
  KlyraHResult KLYRA_STDCALL GetTrackCount(int32_t* count) override;
  KlyraHResult KLYRA_STDCALL GetTrack(int32_t index, ISong** track) override;

 private:
  ~ComAlbum() override;

  Album* album_;
  WrapperList<ComTrack> tracks_;
};

}  // namespace klyra::com
