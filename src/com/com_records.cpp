/*
 * Wraps result records as COM objects whose getters read the record and store the value through
 * the caller's pointer. Lists take two steps: QueryAlbums or QueryTracks runs the record's query
 * and, on code 0, builds wrappers for the child records; the count and index methods then read
 * that wrapper list, not the record. Until a query has succeeded they therefore see an empty list.
 */
#include "com/com_records.h"

#include "com/bstr_text.h"
#include "com/com_call.h"
#include "com/com_object.h"
#include "com/progress_adapter.h"

namespace klyra::com {

ComSong::ComSong(Song* song) : song_(song) { song_->AddRef(); }

ComSong::~ComSong() {
  // Drops the list's references to the album wrappers while this wrapper still holds the song. An
  // album wrapper with another reference outlives the list.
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
    // Any other code leaves the wrappers of the last successful query in place, so the count and
    // earlier pointers stay valid.
    if (code == 0) {
      albums_.Rebuild(song_->GetAlbumCount(), [&](int32_t index) -> ComAlbum* {
        Album* album = song_->GetAlbum(index);
        // A new wrapper starts with one reference, which the list takes over, so no AddRef is
        // needed. A null answer is skipped and later entries move up: of three records with the
        // second null, two wrappers remain and index 1 gives the third record.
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
  // -1 is still written to *value, but the answer becomes S_FALSE; 5 gives S_OK with 5. A store
  // that did not return S_OK keeps its own code.
  return stored == KLYRA_S_OK && number == -1 ? KLYRA_S_FALSE : stored;
}

KlyraHResult ComSong::GetPosition(int32_t* value) {
  return StoreNumber(value, song_->GetPosition());
}

KlyraHResult ComSong::Verify(const int16_t* samples, int32_t count, int32_t sampleRate,
                             int32_t offsetMs, int32_t durationMs, int32_t* matched,
                             int32_t* position) {
  // Both outputs are checked before the record is called. Its answer goes back as it is, not
  // through MapResultCode as in QueryAlbums.
  if (matched == nullptr || position == nullptr) return KLYRA_E_POINTER;
  return song_->Verify(samples, count, sampleRate, offsetMs, durationMs, matched, position);
}

// song_ and track_ point to the same record, the latter typed for the track-only getters. The base
// takes the one reference and its destructor gives it back, so track_ must not be released
// separately.
ComTrack::ComTrack(CPPTrack* track) : ComSong(track), track_(track) {}

KlyraHResult ComTrack::QueryInterface(const KlyraGuid& riid, void** ppv) {
  // The cast selects the second table. IUnknown falls through to ComSong and gets the first one,
  // so the object shows a single IUnknown address, as COM identity requires.
  if (SameGuid(riid, IID_ITrack)) return AnswerQuery(static_cast<ITrack*>(this), ppv);
  return ComSong::QueryInterface(riid, ppv);
}

KlyraHResult ComTrack::GetTrackNumber(int32_t* value) {
  return StoreNumber(value, track_->GetTrackNumber());
}

KlyraHResult ComTrack::GetMediaIndex(int32_t* value) {
  return StoreNumber(value, track_->GetMediaIndex());
}

ComAlbum::ComAlbum(Album* album) : album_(album) { album_->AddRef(); }

ComAlbum::~ComAlbum() {
  // Same order as in ComSong: the list's references to the tracks go first, then the album record.
  tracks_.Clear();
  album_->Release();
}

KlyraHResult ComAlbum::QueryInterface(const KlyraGuid& riid, void** ppv) {
  const bool answered = SameGuid(riid, KLYRA_IID_IUnknown) || SameGuid(riid, IID_IAlbum);
  return AnswerQuery(answered ? static_cast<IAlbum*>(this) : nullptr, ppv);
}

KlyraHResult ComAlbum::GetTitle(KlyraBstr* text) {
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
    // As with QueryAlbums, a nonzero code keeps the old tracks, while success replaces the list
    // and ends the validity of pointers GetTrack gave out without a reference.
    if (code == 0) {
      tracks_.Rebuild(album_->GetTrackCount(), [&](int32_t index) -> ComTrack* {
        CPPTrack* track = album_->GetTrack(index);
        return track != nullptr ? new ComTrack(track) : nullptr;
      });
    }
    return MapResultCode(code);
  });
}

KlyraHResult ComAlbum::GetTrackCount(int32_t* count) { return StoreNumber(count, tracks_.Count()); }

KlyraHResult ComAlbum::GetTrack(int32_t index, ISong** track) { return tracks_.Get(index, track); }

}  // namespace klyra::com
