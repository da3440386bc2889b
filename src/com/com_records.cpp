#include "com/com_records.h"

#include "com/bstr_text.h"
#include "com/com_album.h"
#include "com/com_call.h"
#include "com/interface_query.h"
#include "com/progress_adapter.h"
#include "com/result_mapping.h"

namespace klyra::com {

ComSong::ComSong(Song* song) : song_(song) { song_->AddRef(); }

ComSong::~ComSong() {
  albums_.Clear();
  song_->Release();
}

KlyraHResult ComSong::QueryInterface(const KlyraGuid& riid, void** ppv) {
  const bool answered = SameGuid(riid, KLYRA_IID_IUnknown) || SameGuid(riid, IID_ISong);
  return AnswerQuery(answered ? static_cast<ISong*>(this) : nullptr, ppv);
}

KlyraHResult ComSong::GetConfidence(int32_t* value) {
  return StoreNumber(value, song_->GetConfidence());
}

KlyraHResult ComSong::GetTitle(KlyraBstr* text) {
  return StoreOptionalText(song_->GetTitle(), text);
}

KlyraHResult ComSong::GetArtist(KlyraBstr* text) {
  return StoreOptionalText(song_->GetArtist(), text);
}

KlyraHResult ComSong::GetGenre(KlyraBstr* text) {
  return StoreOptionalText(song_->GetGenre(), text);
}

KlyraHResult ComSong::GetIsrc(KlyraBstr* text) { return StoreOptionalText(song_->GetIsrc(), text); }

KlyraHResult ComSong::GetDuration(int32_t* value) {
  return StoreNumber(value, song_->GetDuration());
}

KlyraHResult ComSong::QueryAlbums() {
  return ComCall([&] {
    const int32_t code = song_->QueryAlbums();
    if (code == 0) {
      albums_.Rebuild(song_->GetAlbumCount(), [&](int32_t index) -> ComAlbum* {
        Album* album = song_->GetAlbum(index);
        return album != nullptr ? new ComAlbum(album) : nullptr;
      });
    }
    return MapResultCode(code);
  });
}

KlyraHResult ComSong::GetAlbumCount(int32_t* count) { return StoreNumber(count, albums_.Count()); }

KlyraHResult ComSong::GetAlbum(int32_t index, IAlbum** album) { return albums_.Get(index, album); }

KlyraHResult ComSong::SetListener(IProgressCallback* callback) {
  return ComCall([&] {
    song_->SetListener(ListenerFor(callback));
    return KLYRA_S_OK;
  });
}

KlyraHResult ComSong::GetSongNumber(int32_t* value) {
  const int32_t number = song_->GetSongNumber();
  const KlyraHResult stored = StoreNumber(value, number);
  return stored == KLYRA_S_OK && number == -1 ? KLYRA_S_FALSE : stored;
}

KlyraHResult ComSong::GetPosition(int32_t* value) {
  return StoreNumber(value, song_->GetPosition());
}

KlyraHResult ComSong::Verify(const int16_t* samples, int32_t count, int32_t sampleRate,
                             int32_t offsetMs, int32_t durationMs, int32_t* matched,
                             int32_t* position) {
  if (matched == nullptr || position == nullptr) return KLYRA_E_POINTER;
  return song_->Verify(samples, count, sampleRate, offsetMs, durationMs, matched, position);
}

}  // namespace klyra::com
