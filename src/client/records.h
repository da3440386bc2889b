// The result records built from an answer's SONG and ALBUM elements, and
// what they share: the lists that own them and their text dumps. In: the
// element and the server address that produced it; out: the public Song,
// CPPTrack and Album tables. Records are created with one reference and owned
// by the list that receives them; Release at zero destroys one through slot 0.
// A record is used by one thread at a time, with its client.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SDKKlyra.h"
#include "base/error_text.h"
#include "base/owned_copy.h"
#include "base/owned_text.h"
#include "base/server_address.h"
#include "client/operation_guard.h"
#include "protocol/answer_element.h"

namespace klyra {

// The lists of records that clients, songs and albums own: one reference per
// record, released in list order when the list is emptied or replaced.
template <class Record>
void ReleaseAll(std::vector<Record*>& records) {
  for (Record* record : records) record->Release();
  records.clear();
}

// The text dumps of records (ToText), handed to hosts as a malloc'd
// zero-terminated copy the host frees.
// Appends name, value and "," when value is given (non-null).
void AppendTextPart(std::string& text, const char* name, const char* value);
// Appends name and the number when it is not -1, followed by suffix.
void AppendNumberPart(std::string& text, const char* name, int32_t value, const char* suffix);

// Everything a Song is; Interface is Song or CPPTrack, so that both tables
// share one implementation and keep the slot order of the public header.
template <class Interface>
class SongRecordBase : public Interface {
 public:
  SongRecordBase(const AnswerElement& element, const ServerAddress& server);

  int32_t GetConfidence() override { return confidence_; }
  const char* GetTitle() override { return title_.Get(); }
  const char* GetArtist() override { return artist_.Get(); }
  const char* GetGenre() override { return genre_.Get(); }
  const char* GetIsrc() override { return isrc_.Get(); }
  int32_t GetDuration() override { return duration_; }
  char* ToText() override;
  int32_t QueryAlbums() override;
  int32_t GetAlbumCount() override { return static_cast<int32_t>(albums_.size()); }
  Album* GetAlbum(int32_t index) override;
  const char* GetErrorMessage() override { return error_.Text(); }
  void SetListener(ProgressListener* listener) override;
  void AddRef() override { ++references_; }
  void Release() override;
  int32_t GetSongNumber() override;
  int32_t GetPosition() override { return position_; }
  int32_t Verify(const int16_t* samples, int32_t count, int32_t sampleRate, int32_t offsetMs,
                 int32_t durationMs, int32_t* matched, int32_t* position) override;

  const char* SongId() const { return songId_.Get(); }

 protected:
  ~SongRecordBase();
  // The Song part of the dump, "Song{...}".
  std::string SongText();
  // The dump built by build, handed out as ToText's malloc'ed copy; null (the
  // message in the error text) when building it stopped.
  template <typename Build>
  char* GuardedText(Build&& build) {
    return RunGuardedValue<char*>(error_, "ToText", nullptr,
                                  [&] { return OwnedCopy(build().c_str()); });
  }

 private:
  int32_t confidence_;
  OwnedText title_, artist_, genre_, isrc_, songId_;
  int32_t duration_;
  int32_t position_;
  ProgressListener* listener_;
  ErrorText error_;
  std::vector<Album*> albums_;
  // Fitted at creation: a later server selection may only write a host that
  // fits the host's room then.
  ServerAddress server_;
  int32_t references_ = 1;
};

class SongRecord final : public SongRecordBase<Song> {
 public:
  using SongRecordBase::SongRecordBase;
  void Destroy() override { delete this; }

 private:
  ~SongRecord() = default;
};

class TrackRecord final : public SongRecordBase<CPPTrack> {
 public:
  TrackRecord(const AnswerElement& element, const ServerAddress& server);
  void Destroy() override { delete this; }
  char* ToText() override;
  int32_t GetTrackNumber() override { return trackNumber_; }
  int32_t GetMediaIndex() override { return mediaIndex_; }

 private:
  ~TrackRecord() = default;
  int32_t trackNumber_;
  int32_t mediaIndex_;
};

// An album built from an ALBUM element, owned by its song's album list.
class AlbumRecord final : public Album {
 public:
  AlbumRecord(const AnswerElement& element, const ServerAddress& server);

  const char* GetTitle() override { return title_.Get(); }
  const char* GetArtist() override { return artist_.Get(); }
  const char* GetEan() override { return ean_.Get(); }
  const char* GetStreetDate() override { return streetDate_.Get(); }
  const char* GetCountry() override { return country_.Get(); }
  const char* GetAlbumType() override { return albumType_.Get(); }
  int32_t GetMediaIndex() override { return mediaIndex_; }
  int32_t GetTrackNumber() override { return trackNumber_; }
  int32_t QueryTracks() override;
  int32_t GetTrackCount() override { return static_cast<int32_t>(tracks_.size()); }
  CPPTrack* GetTrack(int32_t index) override;
  const char* GetErrorMessage() override { return error_.Text(); }
  char* ToText() override;
  void AddRef() override { ++references_; }
  void Release() override;

  // The listener QueryTracks asks while it waits on the server (no slot of
  // the table: the C layer sets it for one query); null restores the SDK's
  // default. Must stay valid while set.
  void SetListener(ProgressListener* listener);

 private:
  ~AlbumRecord();

  OwnedText albumId_, title_, artist_, ean_, streetDate_, country_;
  int32_t mediaIndex_;
  int32_t trackNumber_;
  OwnedText albumType_;
  std::vector<CPPTrack*> tracks_;
  ServerAddress server_;
  ProgressListener* listener_;
  ErrorText error_;
  int32_t references_ = 1;
};

// The same for album, which must be one of this library's albums (every Album
// a song of this library hands out is one).
void SetAlbumListener(Album* album, ProgressListener* listener);

}  // namespace klyra
