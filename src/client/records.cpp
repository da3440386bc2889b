#include "client/records.h"

#include <cstdint>
#include <cstring>

#include "base/number_text.h"
#include "base/progress.h"
#include "client/album_query.h"
#include "client/record_text.h"
#include "client/verify.h"

namespace klyra {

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

}  // namespace klyra
