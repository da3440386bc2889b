/*
 * Builds the service's XML answers by appending to strings. The list functions write one element
 * per record through AppendText and AppendNumber, which leave out values that are not given, and
 * Envelope then puts the code, the message and that payload into the common frame. Answers without
 * records go straight to Envelope.
 */
#include "server/service/service_answer.h"

#include "protocol/wire_names.h"
#include "protocol/xml_escape.h"

namespace klyra::server {
namespace {

// Ends inside the open CODE element: Envelope must write the number and close CODE and RESULTCODE
// itself before kClose ends RESULT and the root.
constexpr const char* kOpen = "<QELVOSDK>\r\n<RESULT>\r\n<RESULTCODE><CODE>";
constexpr const char* kClose = "</RESULT>\r\n</QELVOSDK>\r\n";

// Only a missing value drops the element; a present but empty string still gives an empty one. The
// name is written unescaped, so it must be a valid element name.
void AppendText(std::string& out, const char* name, const std::optional<std::string>& value) {
  if (!value) return;
  out += '<';
  out += name;
  out += '>';
  AppendXmlEscaped(out, value->c_str());
  out += "</";
  out += name;
  out += ">\r\n";
}

// Negative stands for not given and writes nothing, while 0 is a value and is written.
void AppendNumber(std::string& out, const char* name, int64_t value) {
  if (value < 0) return;
  out += '<';
  out += name;
  out += '>';
  out += std::to_string(value);
  out += "</";
  out += name;
  out += ">\r\n";
}

std::string Envelope(ServiceCode code, const std::string& text, const std::string& payload) {
  std::string out = kOpen;
  out += std::to_string(static_cast<int>(code));
  out += "</CODE><TEXT>";
  AppendXmlEscaped(out, text.c_str());
  out += "</TEXT></RESULTCODE>\r\n";
  // The payload is markup already and goes in as it is, so whoever builds it must have escaped its
  // texts.
  out += payload;
  out += kClose;
  return out;
}

}  // namespace

std::string ErrorAnswer(ServiceCode code, const std::string& text) {
  return Envelope(code, text, "");
}

std::string SuccessAnswer() { return Envelope(ServiceCode::kOk, "OK", ""); }

std::string SongListAnswer(const std::vector<SongAnswer>& songs, const std::string& text) {
  // With no songs the list element is still written, empty, and the code stays kOk.
  std::string list = "<RESULTLIST>\r\n";
  for (const SongAnswer& answer : songs) {
    list += "<SONG>\r\n";
    AppendNumber(list, wire::kConfidence, answer.confidence);
    AppendText(list, wire::kTitle, answer.song.title);
    AppendText(list, wire::kArtist, answer.song.artist);
    AppendText(list, wire::kGenre, answer.song.genre);
    AppendText(list, wire::kIsrc, answer.song.isrc);
    AppendText(list, wire::kSongId, answer.songIdText);
    AppendNumber(list, wire::kDuration, answer.song.durationMs);
    AppendNumber(list, wire::kPosition, answer.positionMs);
    AppendNumber(list, wire::kTrackNumber, answer.trackNumber);
    AppendNumber(list, wire::kMediaIndex, answer.mediaIndex);
    list += "</SONG>\r\n";
  }
  list += "</RESULTLIST>\r\n";
  return Envelope(ServiceCode::kOk, text, list);
}

std::string AlbumListAnswer(const std::vector<AlbumRecord>& albums) {
  std::string list = "<RESULTLIST>\r\n";
  for (const AlbumRecord& album : albums) {
    list += "<ALBUM>\r\n";
    // Written as text, the id appears whatever its value; AppendNumber would leave out a negative
    // one.
    AppendText(list, wire::kAlbumId, std::to_string(album.id));
    AppendText(list, wire::kAlbumTitle, album.title);
    AppendText(list, wire::kAlbumArtist, album.artist);
    AppendText(list, wire::kEan, album.ean);
    AppendText(list, wire::kStreetDate, album.streetDate);
    AppendText(list, wire::kCountry, album.country);
    AppendText(list, wire::kAlbumType, album.albumType);
    AppendNumber(list, wire::kMediaIndex, album.mediaIndex);
    AppendNumber(list, wire::kAlbumTrackNumber, album.trackNumber);
    list += "</ALBUM>\r\n";
  }
  list += "</RESULTLIST>\r\n";
  return Envelope(ServiceCode::kOk, "OK", list);
}

// Every negative position becomes -1 and is written out, which AppendNumber would not do.
std::string MatchPositionAnswer(int32_t positionMs) {
  const std::string payload =
      "<MATCHPOSITION>" + std::to_string(positionMs < 0 ? -1 : positionMs) + "</MATCHPOSITION>\r\n";
  return Envelope(ServiceCode::kOk, "OK", payload);
}

}  // namespace klyra::server
