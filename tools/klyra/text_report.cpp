/*
 * Turns a command's JSON document into lines of text, with the layout chosen by the command name
 * or by the presence of segments. The Append functions all add to one string that RenderText owns;
 * matches lead to songs, songs to albums and albums to tracks, each level two blanks further in.
 * String values of the document pass through Value on their way out, so a new line of output
 * should use it too.
 */
#include "text_report.h"

#include <cstddef>
#include <cstdio>
#include <vector>

#include "base/terminal_text.h"
#include "option_values.h"

namespace klyra::cli {
namespace {

using Json = nlohmann::ordered_json;

// One printable member of a record. The unit must be "" rather than null when there is none,
// because AppendFields reads its first character.
struct Field {
  const char* key;
  const char* label;
  const char* unit;  // appended after a blank, or empty
};

// Songs and the tracks of albums share this table. Its order is the order of the printed lines,
// and a key missing here is not printed.
const std::vector<Field> kSongFields = {
    {"title", "title", ""},
    {"artist", "artist", ""},
    {"genre", "genre", ""},
    {"isrc", "ISRC", ""},
    {"durationMs", "duration", "ms"},
    {"confidence", "confidence", ""},
    {"position", "position", ""},
    {"songId", "song id", ""},
    {"trackNumber", "track number", ""},
    {"mediaIndex", "media index", ""},
};

const std::vector<Field> kAlbumFields = {
    {"title", "title", ""},
    {"artist", "artist", ""},
    {"ean", "EAN", ""},
    {"streetDate", "street date", ""},
    {"country", "country", ""},
    {"albumType", "album type", ""},
    {"mediaIndex", "media index", ""},
    {"trackNumber", "track number", ""},
};

const std::vector<Field> kTagFields = {
    {"title", "title", ""},
    {"artist", "artist", ""},
    {"genre", "genre", ""},
    {"album", "album", ""},
    {"releaseDate", "release date", ""},
    {"trackNumber", "track number", ""},
    {"mediaIndex", "media index", ""},
};

// Texts come from the service: stripped of control characters.
std::string Value(const Json& value) {
  // Only strings may be read with get<std::string>, which throws for other types; numbers and
  // booleans are printed as their JSON text.
  return value.is_string() ? TerminalSafe(value.get<std::string>()) : value.dump();
}

void AppendFields(const Json& record, const std::vector<Field>& fields, const std::string& indent,
                  std::string& text) {
  for (const Field& field : fields) {
    auto found = record.find(field.key);
    // A missing key and a null both leave the line out, while an empty string still prints its
    // label.
    if (found == record.end() || found->is_null()) continue;
    std::string line = indent + field.label + ": " + Value(*found);
    // A durationMs of 187000 becomes "duration: 187000 ms".
    if (*field.unit != '\0') line += std::string(" ") + field.unit;
    text += line + "\n";
  }
}

// "<heading> 2 of 3" blocks for every element of list, each rendered by add.
template <typename AddRecord>
void AppendList(const Json& list, const char* heading, const char* none, const std::string& indent,
                std::string& text, AddRecord add) {
  if (list.empty()) {
    text += indent + none + "\n";
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    // The index counts from 0 and the heading from 1: the first of three matches is "match 1 of
    // 3".
    text += indent + heading + " " + std::to_string(i + 1) + " of " + std::to_string(list.size()) +
            "\n";
    add(list[i], indent + "  ");
  }
}

void AppendTrack(const Json& track, const std::string& indent, std::string& text) {
  AppendFields(track, kSongFields, indent, text);
}

void AppendAlbum(const Json& album, const std::string& indent, std::string& text) {
  AppendFields(album, kAlbumFields, indent, text);
  auto tracks = album.find("tracks");
  // An album without the key says nothing about tracks, while an empty list gets the line "no
  // tracks".
  if (tracks == album.end()) return;
  AppendList(
      *tracks, "track", "no tracks", indent, text,
      [&text](const Json& track, const std::string& inner) { AppendTrack(track, inner, text); });
}

void AppendSong(const Json& song, const std::string& indent, std::string& text) {
  AppendFields(song, kSongFields, indent, text);
  auto albums = song.find("albums");
  if (albums == song.end()) return;
  AppendList(
      *albums, "album", "no albums", indent, text,
      [&text](const Json& album, const std::string& inner) { AppendAlbum(album, inner, text); });
}

void AppendMatches(const Json& document, std::string& text) {
  auto matches = document.find("matches");
  if (matches == document.end()) return;
  AppendList(
      *matches, "match", "no match", "", text,
      [&text](const Json& song, const std::string& inner) { AppendSong(song, inner, text); });
}

void AppendSegments(const Json& segments, std::string& text) {
  // With no segments the loop below adds nothing, so this line is the whole report.
  if (segments.empty()) text += "no song found\n";
  for (const Json& segment : segments) text += SegmentLine(segment);
}

void AppendVerdict(const Json& document, std::string& text) {
  auto matched = document.find("matched");
  // The presence of "matched", not its value, marks a document that was verified. Such a document
  // must also hold song.songId and position, since at() throws for a missing key.
  if (matched == document.end()) return;
  text += "verified against song id " + Value(document.at("song").at("songId")) + ": " +
          (matched->get<bool>() ? "matched" : "not matched") + ", position " +
          Value(document.at("position")) + "\n";
}

void AppendUpload(const Json& document, std::string& text) {
  // An upload that did not succeed leaves the text empty.
  if (!document.value("uploaded", false)) return;
  // The [] operator of a const document does not create missing keys, so seconds, sampleRate and
  // tags must exist once uploaded is true. UploadCommand::Body sets them before that flag.
  text += "uploaded " + Value(document["seconds"]) + " s of audio at " +
          Value(document["sampleRate"]) + " Hz";
  const auto songId = document.find("songId");
  if (songId != document.end() && !songId->is_null()) text += " as song id " + Value(*songId);
  text += "\n";
  const auto note = document.find("serviceText");
  if (note != document.end() && !note->is_null()) text += "  service: " + Value(*note) + "\n";
  AppendFields(document["tags"], kTagFields, "  ", text);
}

}  // namespace

// The keys start, end, song, title, artist and songId must all be there, as at() throws otherwise;
// title, artist and songId may be null, and then a placeholder or nothing is printed.
std::string SegmentLine(const Json& segment) {
  const Json& song = segment.at("song");
  std::string line = ClockText(segment.at("start").get<uint64_t>()) + "-" +
                     ClockText(segment.at("end").get<uint64_t>()) + " ";
  line += song.at("title").is_null() ? "(no title)" : Value(song.at("title"));
  if (!song.at("artist").is_null()) line += " - " + Value(song.at("artist"));
  if (!song.at("songId").is_null()) line += " (song id " + Value(song.at("songId")) + ")";
  return line + "\n";
}

std::string RenderText(const Json& document) {
  std::string text;
  const std::string command = document.value("command", "");
  if (command == "ping") {
    if (document.value("answered", false)) text = "the service answered\n";
  } else if (command == "upload") {
    AppendUpload(document, text);
  } else if (document.contains("segments")) {
    // Chosen by the key alone, so that an empty list still reports that no song was found.
    AppendSegments(document["segments"], text);
  } else {
    // Both calls run for the remaining commands; each adds nothing when its own key is absent, so
    // a verified document shows its matches first and the verdict last.
    AppendMatches(document, text);
    AppendVerdict(document, text);
  }
  return text;
}

}  // namespace klyra::cli
