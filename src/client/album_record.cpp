/*
 * Copies an answer element's fields into an album that no longer needs the answer document. The
 * server's host and port are kept as well, because QueryTracks later asks that server for the
 * album's tracks by album id. It fills the track list that GetTrackCount and GetTrack read, and
 * the destructor releases those tracks. QueryTracks and ToText share one error text.
 */
#include "client/album_record.h"

#include "client/operation_guard.h"
#include "client/record_text.h"
#include "client/records.h"
#include "client/track_query.h"

namespace klyra {

AlbumRecord::AlbumRecord(const AnswerElement& element, const char* host, int32_t port)
    : albumId_(element.FieldText("ALBUMIDWCS")),
      title_(element.FieldText("ALBUMTITLE")),
      artist_(element.FieldText("ALBUMARTIST")),
      ean_(element.FieldText("EAN")),
      streetDate_(element.FieldText("STREETDATE")),
      country_(element.FieldText("COUNTRY")),
      mediaIndex_(element.FieldNumber("MEDIAINDEX")),
      trackNumber_(element.FieldNumber("TRACKNR")),
      albumType_(element.FieldText("ALBUMTYPE")),
      host_(host),
      port_(port) {}

AlbumRecord::~AlbumRecord() { ReleaseAll(tracks_); }

// The destructor is private, so code outside the class ends an album through here. The count
// starts at 1 and is a plain integer without locking.
void AlbumRecord::Release() {
  if (--references_ == 0) delete this;
}

// The pointer is lent without a new reference: a caller that keeps it must call AddRef.
CPPTrack* AlbumRecord::GetTrack(int32_t index) {
  if (index < 0 || index >= GetTrackCount()) return nullptr;
  return tracks_[static_cast<size_t>(index)];
}

char* AlbumRecord::ToText() {
  return RunGuardedValue<char*>(error_, "ToText", nullptr, [&] {
    std::string text = "Album{";
    AppendTextPart(text, "AlbumTitle=", GetTitle());
    AppendTextPart(text, "AlbumArtist=", GetArtist());
    AppendTextPart(text, "EAN=", GetEan());
    AppendTextPart(text, "StreetDate=", GetStreetDate());
    AppendTextPart(text, "Country=", GetCountry());
    AppendTextPart(text, "AlbumType=", GetAlbumType());
    // The two numbers are written without a separator between them.
    AppendNumberPart(text, "MediaIndex=", GetMediaIndex(), "");
    AppendNumberPart(text, "TrackNo=", GetTrackNumber(), "");
    text += '}';
    return HandOutText(text);
  });
}

int32_t AlbumRecord::QueryTracks() {
  return RunQueryTracks(albumId_.Get(), host_.Get(), port_, error_, tracks_);
}

}  // namespace klyra
