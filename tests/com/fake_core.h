// Scriptable stand-ins for the core objects behind the COM wrappers: a
// client, songs (which serve as tracks too), albums and an upload job, all
// implementing the public tables of SDKKlyra.h. Each records what reached it
// and counts itself in FakeLiveCount(), so tests can see what was released.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SDKKlyra.h"

namespace klyra::test {

inline int& FakeLiveCount() {
  static int count = 0;
  return count;
}

// An optional 8-bit text as a core getter returns it (null when absent).
using FakeText = std::optional<std::string>;
inline const char* TextOf(const FakeText& text) { return text ? text->c_str() : nullptr; }
inline FakeText Copy(const char* text) { return text ? FakeText(text) : std::nullopt; }

// The reference count and live count shared by every fake.
class FakeCounted {
 public:
  FakeCounted() { ++FakeLiveCount(); }
  FakeCounted(const FakeCounted&) = delete;
  FakeCounted& operator=(const FakeCounted&) = delete;
  virtual ~FakeCounted() { --FakeLiveCount(); }

  int references = 1;

 protected:
  void Drop() {
    if (--references == 0) delete this;
  }
};

class FakeAlbum;

class FakeSong final : public CPPTrack, public FakeCounted {
 public:
  int32_t confidence = 80, duration = 215000, songNumber = 42, position = 1200;
  int32_t trackNumber = 3, mediaIndex = 1;
  FakeText title{"Title"}, artist{"Artist"}, genre{"Genre"}, isrc{"ISRC0001"};
  // QueryAlbums answers queryCode; on 0 the album list becomes nextAlbums
  // (whose first references it takes over).
  int32_t queryCode = 0;
  std::vector<FakeAlbum*> nextAlbums;
  std::vector<Album*> albums;
  ProgressListener* listener = nullptr;
  // Verify answers verifyCode and, on 0, writes verifyMatched and verifyPosition.
  int32_t verifyCode = 0, verifyMatched = 1, verifyPosition = 777;
  std::vector<int32_t> verifyArgs;  // count, rate, offset, duration

  ~FakeSong() override;

  void Destroy() override { delete this; }
  int32_t GetConfidence() override { return confidence; }
  const char* GetTitle() override { return TextOf(title); }
  const char* GetArtist() override { return TextOf(artist); }
  const char* GetGenre() override { return TextOf(genre); }
  const char* GetIsrc() override { return TextOf(isrc); }
  int32_t GetDuration() override { return duration; }
  char* ToText() override { return nullptr; }
  int32_t QueryAlbums() override;
  int32_t GetAlbumCount() override { return static_cast<int32_t>(albums.size()); }
  Album* GetAlbum(int32_t index) override {
    return index >= 0 && index < GetAlbumCount() ? albums[static_cast<size_t>(index)] : nullptr;
  }
  const char* GetErrorMessage() override { return ""; }
  void SetListener(ProgressListener* value) override { listener = value; }
  void AddRef() override { ++references; }
  void Release() override { Drop(); }
  int32_t GetSongNumber() override { return songNumber; }
  int32_t GetPosition() override { return position; }
  int32_t Verify(const int16_t*, int32_t count, int32_t sampleRate, int32_t offsetMs,
                 int32_t durationMs, int32_t* matched, int32_t* at) override {
    verifyArgs = {count, sampleRate, offsetMs, durationMs};
    if (verifyCode == 0) {
      *matched = verifyMatched;
      *at = verifyPosition;
    }
    return verifyCode;
  }
  int32_t GetTrackNumber() override { return trackNumber; }
  int32_t GetMediaIndex() override { return mediaIndex; }
};

class FakeAlbum final : public Album, public FakeCounted {
 public:
  FakeText title{"Album"}, artist{"Album Artist"}, ean{"4006381333931"}, streetDate{"2001-05-07"},
      country{"DE"}, albumType{"CD"};
  int32_t mediaIndex = 2, trackNumber = 11;
  int32_t queryCode = 0;
  std::vector<FakeSong*> nextTracks;  // becomes the track list on a 0 answer
  std::vector<CPPTrack*> tracks;

  ~FakeAlbum() override {
    for (CPPTrack* track : tracks) track->Release();
  }

  const char* GetTitle() override { return TextOf(title); }
  const char* GetArtist() override { return TextOf(artist); }
  const char* GetEan() override { return TextOf(ean); }
  const char* GetStreetDate() override { return TextOf(streetDate); }
  const char* GetCountry() override { return TextOf(country); }
  const char* GetAlbumType() override { return TextOf(albumType); }
  int32_t GetMediaIndex() override { return mediaIndex; }
  int32_t GetTrackNumber() override { return trackNumber; }
  int32_t QueryTracks() override {
    if (queryCode != 0) return queryCode;
    for (CPPTrack* track : tracks) track->Release();
    tracks.assign(nextTracks.begin(), nextTracks.end());
    nextTracks.clear();
    return 0;
  }
  int32_t GetTrackCount() override { return static_cast<int32_t>(tracks.size()); }
  CPPTrack* GetTrack(int32_t index) override {
    return index >= 0 && index < GetTrackCount() ? tracks[static_cast<size_t>(index)] : nullptr;
  }
  const char* GetErrorMessage() override { return ""; }
  char* ToText() override { return nullptr; }
  void AddRef() override { ++references; }
  void Release() override { Drop(); }
};

inline FakeSong::~FakeSong() {
  for (Album* album : albums) album->Release();
}

inline int32_t FakeSong::QueryAlbums() {
  if (queryCode != 0) return queryCode;
  for (Album* album : albums) album->Release();
  albums.assign(nextAlbums.begin(), nextAlbums.end());
  nextAlbums.clear();
  return 0;
}

class FakeUpload final : public UploadJob, public FakeCounted {
 public:
  int32_t rate = 0, fed = 0, trackNumber = -1, mediaIndex = -1;
  FakeText title, artist, genre, album, releaseDate;
  int32_t uploadCode = 0;
  std::string error = "upload error";

  void Destroy() override { delete this; }
  void StartFingerprint(int32_t sampleRate) override { rate = sampleRate; }
  void FeedSamples(const int16_t*, int32_t count) override { fed += count; }
  int32_t Upload() override { return uploadCode; }
  void SetTitle(const char* text) override { title = Copy(text); }
  void SetArtist(const char* text) override { artist = Copy(text); }
  void SetGenre(const char* text) override { genre = Copy(text); }
  void SetAlbum(const char* text) override { album = Copy(text); }
  void SetReleaseDate(const char* text) override { releaseDate = Copy(text); }
  void SetTrackNumber(int32_t number) override { trackNumber = number; }
  void SetMediaIndex(int32_t number) override { mediaIndex = number; }
  const char* GetErrorMessage() override { return error.c_str(); }
  void Release() override { Drop(); }
  void AddRef() override { ++references; }
};

class FakeClient final : public IdentificationClient, public FakeCounted {
 public:
  // An identification answers identifyCode; on 0 the result list becomes
  // nextResults (first references taken over), otherwise it stays.
  int32_t identifyCode = 0;
  std::vector<FakeSong*> nextResults;
  std::vector<Song*> results;
  FakeText registered, userOverride, lastPath;
  std::vector<int32_t> identifyArgs;  // count, rate, offset, duration, action
  int identifications = 0;
  ProgressListener* listener = nullptr;
  std::string error = "client error";
  bool uploadFails = false;
  FakeUpload* upload = nullptr;
  int uploadCreations = 0;

  ~FakeClient() override {
    for (Song* song : results) song->Release();
    if (upload != nullptr) upload->Release();
  }

  void Register(const char* clientId) override { registered = Copy(clientId); }
  void SetUserIdOverride(const char* text) override { userOverride = Copy(text); }
  const char* GetVersion() override { return KLYRA_VERSION; }
  int32_t IdentifyAudio(const int16_t*, int32_t count, int32_t sampleRate, int32_t offsetMs,
                        int32_t durationMs, int32_t action) override {
    identifyArgs = {count, sampleRate, offsetMs, durationMs, action};
    return Identify();
  }
  int32_t IdentifyAudioFile(const char* path, int32_t action) override {
    lastPath = Copy(path);
    identifyArgs = {action};
    return Identify();
  }
  int32_t GetResultCount() override { return static_cast<int32_t>(results.size()); }
  Song* GetResult(int32_t index) override {
    return index >= 0 && index < GetResultCount() ? results[static_cast<size_t>(index)] : nullptr;
  }
  const char* GetErrorMessage() override { return error.c_str(); }
  void SetListener(ProgressListener* value) override { listener = value; }
  int32_t Ping() override { return 0; }
  UploadJob* CreateUpload() override {
    ++uploadCreations;
    if (upload == nullptr && !uploadFails) upload = new FakeUpload;
    return upload;
  }
  void AddRef() override { ++references; }
  void Release() override { Drop(); }

 private:
  int32_t Identify() {
    ++identifications;
    if (identifyCode != 0) return identifyCode;
    for (Song* song : results) song->Release();
    results.assign(nextResults.begin(), nextResults.end());
    nextResults.clear();
    return 0;
  }
};

}  // namespace klyra::test
