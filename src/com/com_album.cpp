/*
 * Presents one Album record as a COM object. Text and number getters read straight from the
 * record, whereas the track list is a separate set of wrappers that QueryTracks fills and
 * GetTrackCount and GetTrack serve.
 */
#include "com/com_album.h"

#include "com/bstr_text.h"
#include "com/com_call.h"
#include "com/interface_query.h"
#include "com/result_mapping.h"

namespace klyra::com {

// The added reference keeps the record alive for as long as the wrapper, even if the list it came
// from is released; the destructor returns it.
ComAlbum::ComAlbum(Album* album) : album_(album) { album_->AddRef(); }

ComAlbum::~ComAlbum() {
  tracks_.Clear();
  album_->Release();
}

KlyraHResult ComAlbum::QueryInterface(const KlyraGuid& riid, void** ppv) {
  const bool answered = SameGuid(riid, KLYRA_IID_IUnknown) || SameGuid(riid, IID_IAlbum);
  return AnswerQuery(answered ? static_cast<IAlbum*>(this) : nullptr, ppv);
}

KlyraHResult ComAlbum::GetTitle(KlyraBstr* text) {
  // As in the other text getters, a text the record does not have becomes an empty BSTR with
  // S_FALSE.
  return StoreOptionalText(album_->GetTitle(), text);
}

KlyraHResult ComAlbum::GetArtist(KlyraBstr* text) {
  return StoreOptionalText(album_->GetArtist(), text);
}

KlyraHResult ComAlbum::GetEan(KlyraBstr* text) { return StoreOptionalText(album_->GetEan(), text); }

KlyraHResult ComAlbum::GetStreetDate(KlyraBstr* text) {
  return StoreOptionalText(album_->GetStreetDate(), text);
}

KlyraHResult ComAlbum::GetCountry(KlyraBstr* text) {
  return StoreOptionalText(album_->GetCountry(), text);
}

KlyraHResult ComAlbum::GetAlbumType(KlyraBstr* text) {
  return StoreOptionalText(album_->GetAlbumType(), text);
}

KlyraHResult ComAlbum::GetMediaIndex(int32_t* value) {
  return StoreNumber(value, album_->GetMediaIndex());
}

KlyraHResult ComAlbum::GetTrackNumber(int32_t* value) {
  return StoreNumber(value, album_->GetTrackNumber());
}

KlyraHResult ComAlbum::QueryTracks() {
  return ComCall([&] {
    const int32_t code = album_->QueryTracks();
    // Wrappers are rebuilt only on success, so after a failed query the earlier tracks can still
    // be fetched.
    if (code == 0) {
      tracks_.Rebuild(album_->GetTrackCount(), [&](int32_t index) -> ComTrack* {
        CPPTrack* track = album_->GetTrack(index);
        return track != nullptr ? new ComTrack(track) : nullptr;
      });
    }
    return MapResultCode(code);
  });
}

// Counts the wrappers and not the record's tracks, so that the number agrees with the list
// GetTrack indexes.
KlyraHResult ComAlbum::GetTrackCount(int32_t* count) { return StoreNumber(count, tracks_.Count()); }

KlyraHResult ComAlbum::GetTrack(int32_t index, ISong** track) { return tracks_.Get(index, track); }

}  // namespace klyra::com
