// Album records built from an ALBUM element of an answer. In: the element and
// the server that produced it; out: the public Album table. Created with one
// reference, owned by the song's album list; Release at zero destroys it.
#pragma once

#include <cstdint>
#include <vector>

#include "SDKKlyra.h"
#include "base/error_text.h"
#include "base/owned_text.h"
#include "protocol/answer_element.h"

namespace klyra {

class AlbumRecord final : public Album {
 public:
  AlbumRecord(const AnswerElement& element, const char* host, int32_t port);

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

 private:
  ~AlbumRecord();

  OwnedText albumId_, title_, artist_, ean_, streetDate_, country_;
  int32_t mediaIndex_;
  int32_t trackNumber_;
  OwnedText albumType_;
  std::vector<CPPTrack*> tracks_;
  OwnedText host_;
  int32_t port_;
  ErrorText error_;
  int32_t references_ = 1;
};

}  // namespace klyra
