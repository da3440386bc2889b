#include "client/records.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/number_text.h"
#include "base/progress.h"
#include "client/album_query.h"
#include "client/operation_guard.h"
#include "client/track_query.h"
#include "client/verify.h"

namespace klyra {

void AppendTextPart(std::string& text, const char* name, const char* value) {
  if (value == nullptr) return;
  text += name;
  text += value;
  text += ',';
}

void AppendNumberPart(std::string& text, const char* name, int32_t value, const char* suffix) {
  if (value == -1) return;
  text += name;
  text += std::to_string(value);
  text += suffix;
}

char* HandOutText(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

template <class Interface>
SongRecordBase<Interface>::SongRecordBase(const AnswerElement& element, const char* host,
                                          int32_t port)
    : confidence_(element.FieldNumber("CONFIDENCE")),
      title_(element.FieldText("TIT2")),
      artist_(element.FieldText("TPE1")),
      genre_(element.FieldText("TCON")),
      isrc_(element.FieldText("ISRC")),
      songId_(element.FieldText("SONGIDWCS")),
      duration_(element.FieldNumber("TLEN")),
      position_(element.FieldNumber("POSITION")),
      listener_(DefaultListener()),
      hostRoom_(std::strlen(host) + 1),
      port_(port) {
  host_.reset(new char[hostRoom_]);
  std::memcpy(host_.get(), host, hostRoom_);
}

template <class Interface>
SongRecordBase<Interface>::~SongRecordBase() {
  ReleaseAll(albums_);
}

template <class Interface>
void SongRecordBase<Interface>::Release() {
  if (--references_ == 0) this->Destroy();
}

template <class Interface>
std::string SongRecordBase<Interface>::SongText() {
  std::string text = "Song{";
  AppendTextPart(text, "Title=", GetTitle());
  AppendNumberPart(text, "Confidence=", GetConfidence(), ",");
  AppendTextPart(text, "Artist=", GetArtist());
  AppendTextPart(text, "Genre Buzzwords=", GetGenre());
  AppendTextPart(text, "ISRC=", GetIsrc());
  AppendNumberPart(text, "Duration=", GetDuration(), ",");
  AppendNumberPart(text, "Position=", GetPosition(), "");
  text += '}';
  return text;
}

template <class Interface>
char* SongRecordBase<Interface>::ToText() {
  return GuardedText([&] { return SongText(); });
}

template <class Interface>
Album* SongRecordBase<Interface>::GetAlbum(int32_t index) {
  if (index < 0 || index >= GetAlbumCount()) return nullptr;
  return albums_[static_cast<size_t>(index)];
}

template <class Interface>
void SongRecordBase<Interface>::SetListener(ProgressListener* listener) {
  listener_ = listener != nullptr ? listener : DefaultListener();
}

template <class Interface>
int32_t SongRecordBase<Interface>::GetSongNumber() {
  const char* id = songId_.Get();
  if (id == nullptr) return -1;
  // The number is at most the first 15 characters before the first "-".
  char digits[16];
  size_t length = 0;
  while (length < 15 && id[length] != '\0' && id[length] != '-') {
    digits[length] = id[length];
    ++length;
  }
  digits[length] = '\0';
  // A number beyond the 32-bit range has no meaningful value: refused as -1.
  bool saturated = false;
  const int32_t number = ReadDecimal(digits, &saturated);
  return saturated ? -1 : number;
}

template <class Interface>
int32_t SongRecordBase<Interface>::QueryAlbums() {
  return RunQueryAlbums(songId_.Get(), host_.get(), port_, listener_, error_, albums_);
}

template <class Interface>
int32_t SongRecordBase<Interface>::Verify(const int16_t* samples, int32_t count, int32_t sampleRate,
                                          int32_t offsetMs, int32_t durationMs, int32_t* matched,
                                          int32_t* position) {
  const VerifyAudio audio{samples, count, sampleRate, offsetMs, durationMs};
  return RunVerify(songId_.Get(), ServerField{host_.get(), hostRoom_, &port_}, audio, error_,
                   matched, position);
}

template class SongRecordBase<Song>;
template class SongRecordBase<CPPTrack>;

TrackRecord::TrackRecord(const AnswerElement& element, const char* host, int32_t port)
    : SongRecordBase(element, host, port),
      trackNumber_(element.FieldNumber("TRCK")),
      mediaIndex_(element.FieldNumber("MEDIAINDEX")) {}

char* TrackRecord::ToText() {
  return GuardedText([&] {
    std::string text = "CPPTrack{ " + SongText();
    text += ",trackno:" + std::to_string(GetTrackNumber());
    text += ",mediaindex:" + std::to_string(GetMediaIndex()) + "}";
    return text;
  });
}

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

void AlbumRecord::Release() {
  if (--references_ == 0) delete this;
}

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
