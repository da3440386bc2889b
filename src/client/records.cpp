/*
 * Implements the reference-counted song, track and album records, each filled from one answer
 * element at creation. Records form a tree: a song holds the albums its last successful query
 * brought, an album holds its tracks, and a destroyed record releases its reference on each child.
 * Queries run with the record's own id, server and listener, and leave their message in its own
 * error text. Text dumps are built inside the catch table, so a failure there yields null instead
 * of an exception.
 */
#include "client/records.h"

#include <cstdint>

#include "base/number_text.h"
#include "base/progress.h"
#include "client/operation_guard.h"
#include "client/record_queries.h"
#include "client/verify.h"
#include "protocol/wire_names.h"

namespace klyra {

void AppendTextPart(std::string& text, const char* name, const char* value) {
  if (value == nullptr) return;
  text += name;
  text += value;
  text += ',';
}

void AppendNumberPart(std::string& text, const char* name, int32_t value, const char* suffix) {
  // A missing number takes its name and suffix with it, so no empty "Duration=," can appear.
  if (value == -1) return;
  text += name;
  text += std::to_string(value);
  text += suffix;
}

template <class Interface>
SongRecordBase<Interface>::SongRecordBase(const AnswerElement& element, const ServerAddress& server)
    : confidence_(element.FieldNumber(wire::kConfidence)),
      title_(element.FieldText(wire::kTitle)),
      artist_(element.FieldText(wire::kArtist)),
      genre_(element.FieldText(wire::kGenre)),
      isrc_(element.FieldText(wire::kIsrc)),
      songId_(element.FieldText(wire::kSongId)),
      duration_(element.FieldNumber(wire::kDuration)),
      position_(element.FieldNumber(wire::kPosition)),
      listener_(DefaultListener()),
      server_(server.Fitted()) {}

// An album the host has AddRef'd survives its song, since it holds its own copy of the server
// address and its own track list.
template <class Interface>
SongRecordBase<Interface>::~SongRecordBase() {
  ReleaseAll(albums_);
}

template <class Interface>
void SongRecordBase<Interface>::Release() {
  // Destroy is overridden in the final classes, so the delete runs on the complete type. The
  // this-> is required because Destroy comes from the dependent base Interface, where a bare name
  // would not be looked up. Nothing may touch the record after this call.
  if (--references_ == 0) this->Destroy();
}

// Title "A", confidence 90, duration 200 and position 12 with nothing else set give
// "Song{Title=A,Confidence=90,Duration=200,Position=12}". Position comes last and has no comma of
// its own.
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

// The album is lent without a new reference. A later successful QueryAlbums replaces the list and
// releases it, so a host that keeps the pointer longer must AddRef it.
template <class Interface>
Album* SongRecordBase<Interface>::GetAlbum(int32_t index) {
  if (index < 0 || index >= GetAlbumCount()) return nullptr;
  return albums_[static_cast<size_t>(index)];
}

template <class Interface>
void SongRecordBase<Interface>::SetListener(ProgressListener* listener) {
  listener_ = listener != nullptr ? listener : DefaultListener();
}

// Id "123-45" gives 123. Without a "-", "12345678901234567" is cut to "123456789012345", which is
// beyond 32 bits and gives -1, the same value as a missing id.
template <class Interface>
int32_t SongRecordBase<Interface>::GetSongNumber() {
  const char* id = songId_.Get();
  if (id == nullptr) return -1;
  // The number is at most the first 15 characters before the first "-".
  char digits[16];
  size_t length = 0;
  // The length test comes first and stops at 15, which leaves the last slot of digits for the
  // terminator.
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
  // A missing song id goes through as null; the query reports it as kUsageError unless the
  // listener cancels first.
  return RunQueryAlbums(songId_.Get(), server_, listener_, error_, albums_);
}

template <class Interface>
int32_t SongRecordBase<Interface>::Verify(const int16_t* samples, int32_t count, int32_t sampleRate,
                                          int32_t offsetMs, int32_t durationMs, int32_t* matched,
                                          int32_t* position) {
  const VerifyAudio audio{samples, count, sampleRate, offsetMs, durationMs};
  return RunVerify(songId_.Get(), server_, audio, listener_, error_, matched, position);
}

// The member bodies live in this source file, so both variants must be instantiated here or other
// sources using the header would not link. A further Interface would need its own line.
template class SongRecordBase<Song>;
template class SongRecordBase<CPPTrack>;

TrackRecord::TrackRecord(const AnswerElement& element, const ServerAddress& server)
    : SongRecordBase(element, server),
      trackNumber_(element.FieldNumber(wire::kTrackNumber)),
      mediaIndex_(element.FieldNumber(wire::kMediaIndex)) {}

char* TrackRecord::ToText() {
  return GuardedText([&] {
    // Uses SongText because it returns a std::string; ToText would come back to this override. The
    // two numbers below are written even when they are -1, for example "CPPTrack{
    // Song{...},trackno:3,mediaindex:-1}".
    std::string text = "CPPTrack{ " + SongText();
    text += ",trackno:" + std::to_string(GetTrackNumber());
    text += ",mediaindex:" + std::to_string(GetMediaIndex()) + "}";
    return text;
  });
}

// The server is copied as given: RunQueryAlbums passes on the song's address, which was already
// fitted when the song was created.
AlbumRecord::AlbumRecord(const AnswerElement& element, const ServerAddress& server)
    : albumId_(element.FieldText(wire::kAlbumId)),
      title_(element.FieldText(wire::kAlbumTitle)),
      artist_(element.FieldText(wire::kAlbumArtist)),
      ean_(element.FieldText(wire::kEan)),
      streetDate_(element.FieldText(wire::kStreetDate)),
      country_(element.FieldText(wire::kCountry)),
      mediaIndex_(element.FieldNumber(wire::kMediaIndex)),
      trackNumber_(element.FieldNumber(wire::kAlbumTrackNumber)),
      albumType_(element.FieldText(wire::kAlbumType)),
      server_(server),
      listener_(DefaultListener()) {}

AlbumRecord::~AlbumRecord() { ReleaseAll(tracks_); }

void AlbumRecord::SetListener(ProgressListener* listener) {
  listener_ = listener != nullptr ? listener : DefaultListener();
}

void SetAlbumListener(Album* album, ProgressListener* listener) {
  // The cast is not checked at run time, so an Album of another class would be undefined
  // behaviour.
  static_cast<AlbumRecord*>(album)->SetListener(listener);
}

void AlbumRecord::Release() {
  // AlbumRecord is final and deletes itself directly, without the Destroy step of the song base.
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
    // Title "A", media index 1 and track 5 alone give "Album{AlbumTitle=A,MediaIndex=1TrackNo=5}".
    AppendNumberPart(text, "TrackNo=", GetTrackNumber(), "");
    text += '}';
    return OwnedCopy(text.c_str());
  });
}

int32_t AlbumRecord::QueryTracks() {
  return RunQueryTracks(albumId_.Get(), server_, listener_, error_, tracks_);
}

}  // namespace klyra
