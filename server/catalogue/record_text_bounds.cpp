#include "server/catalogue/record_text_bounds.h"

namespace klyra::server {
namespace {

// Calls visit(name, text) for every text of recording (const or not).
template <typename Recording, typename Visit>
void ForEachText(Recording& recording, Visit visit) {
  visit("title", recording.song.title);
  visit("artist", recording.song.artist);
  visit("genre", recording.song.genre);
  visit("isrc", recording.song.isrc);
  visit("album", recording.album);
  visit("album artist", recording.albumArtist);
  visit("release date", recording.releaseDate);
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

}  // namespace

std::optional<OverlongText> FirstOverlongText(const NewRecording& recording) {
  std::optional<OverlongText> first;
  ForEachText(recording, [&](const char* name, const std::optional<std::string>& text) {
    if (!first && text && text->size() > kMaxRecordTextBytes) first = {name, text->size()};
  });
  return first;
}

std::vector<OverlongText> CutOverlongTexts(NewRecording& recording) {
  std::vector<OverlongText> cut;
  ForEachText(recording, [&](const char* name, std::optional<std::string>& text) {
    if (text && text->size() > kMaxRecordTextBytes) {
      cut.push_back({name, text->size()});
      *text = CutText(*text, kMaxRecordTextBytes);
    }
  });
  return cut;
}

std::string CutText(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  // A UTF-8 sequence is at most 4 bytes: step back over at most 3
  // continuation bytes to the lead byte and cut before it.
  for (size_t back = 0; back < 3 && end > 0 && IsContinuation(text[end]); ++back) --end;
  if (IsContinuation(text[end])) end = maxBytes;  // not UTF-8: cut at the byte
  return text.substr(0, end);
}

}  // namespace klyra::server
