// The COM wrappers of the result records, as the public records nest: ComSong
// around a Song, ComTrack around a CPPTrack (ISong and ITrack in one object),
// ComAlbum around an Album. In: the record, on which each wrapper takes a
// reference of its own for its whole life; out: the interface operations
// forwarding to it, and the lists of wrappers that QueryAlbums (ComAlbum) and
// QueryTracks (ComTrack) build. A wrapper is used by one thread at a time, with
// its client.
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

// A ComSong over a CPPTrack with a second table, ITrack, in the same object:
// ISong is the first table (what IAlbum::GetTrack hands out), ITrack comes
// through QueryInterface; both tables share one reference count.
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
