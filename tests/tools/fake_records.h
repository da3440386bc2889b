// Result records with fixed values behind the public tables, for tests of
// the tool's output. In: the field values (nullptr and -1 for not given);
// out: records whose getters return them. Only getters are meaningful.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SDKKlyra.h"

namespace klyra::cli::test {

// Stands in for the library's track and album objects with plain values set by a test. Each value
// struct is copied into a fake, whose getters hand the fields back unchanged. The text fields are
// bare pointers and the copy does not duplicate the characters, so the strings must outlive the
// fake; literals do. Calls that would query, verify or convert to text report failure or return
// null, and no state changes after construction.
struct SongValues {
  const char* title = nullptr;
  const char* artist = nullptr;
  const char* genre = nullptr;
  const char* isrc = nullptr;
  int32_t duration = -1, confidence = -1, position = -1, songNumber = -1;
  int32_t trackNumber = -1, mediaIndex = -1;
};

// Destroy, AddRef and Release do nothing, so the object's lifetime stays with the test that made
// it, for example on the stack.
class FakeTrack final : public CPPTrack {
 public:
  explicit FakeTrack(SongValues v) : v_(v) {}
  void Destroy() override {}
  int32_t GetConfidence() override { return v_.confidence; }
  const char* GetTitle() override { return v_.title; }
  const char* GetArtist() override { return v_.artist; }
  const char* GetGenre() override { return v_.genre; }
  const char* GetIsrc() override { return v_.isrc; }
  int32_t GetDuration() override { return v_.duration; }
  char* ToText() override { return nullptr; }
  // Failure together with a count of 0 and a null album keeps the answers consistent: there is no
  // album list to walk.
  int32_t QueryAlbums() override { return KLYRA_FAILURE; }
  int32_t GetAlbumCount() override { return 0; }
  Album* GetAlbum(int32_t) override { return nullptr; }
  const char* GetErrorMessage() override { return ""; }
  void SetListener(ProgressListener*) override {}
  void AddRef() override {}
  void Release() override {}
  int32_t GetSongNumber() override { return v_.songNumber; }
  int32_t GetPosition() override { return v_.position; }
  // Leaves the output pointers unwritten, so a caller must not read them after this failure.
  int32_t Verify(const int16_t*, int32_t, int32_t, int32_t, int32_t, int32_t*, int32_t*) override {
    return KLYRA_FAILURE;
  }
  int32_t GetTrackNumber() override { return v_.trackNumber; }
  int32_t GetMediaIndex() override { return v_.mediaIndex; }

 private:
  SongValues v_;
};

struct AlbumValues {
  const char* title = nullptr;
  const char* artist = nullptr;
  const char* ean = nullptr;
  const char* streetDate = nullptr;
  const char* country = nullptr;
  const char* albumType = nullptr;
  int32_t mediaIndex = -1, trackNumber = -1;
};

// Follows the same rules as FakeTrack: the counting calls are empty, and the test keeps the object
// alive while it is in use.
class FakeAlbum final : public Album {
 public:
  explicit FakeAlbum(AlbumValues v) : v_(v) {}
  const char* GetTitle() override { return v_.title; }
  const char* GetArtist() override { return v_.artist; }
  const char* GetEan() override { return v_.ean; }
  const char* GetStreetDate() override { return v_.streetDate; }
  const char* GetCountry() override { return v_.country; }
  const char* GetAlbumType() override { return v_.albumType; }
  int32_t GetMediaIndex() override { return v_.mediaIndex; }
  int32_t GetTrackNumber() override { return v_.trackNumber; }
  int32_t QueryTracks() override { return KLYRA_FAILURE; }
  int32_t GetTrackCount() override { return 0; }
  CPPTrack* GetTrack(int32_t) override { return nullptr; }
  // An empty string rather than null, so it can be printed or compared directly.
  const char* GetErrorMessage() override { return ""; }
  char* ToText() override { return nullptr; }
  void AddRef() override {}
  void Release() override {}

 private:
  AlbumValues v_;
};

}  // namespace klyra::cli::test
