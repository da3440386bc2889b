/*
 * Writes a catalogue as lines of JSON and reads such lines back into a store. A header line names
 * the format and version; clients, songs, albums, tracks and recordings follow in that order, so
 * an entry comes after those whose ids it uses. Writing sends each entry through Put, which raises
 * once the stream has failed. Reading runs inside one Restore call of the store and hands each
 * line after the header to the local Restore, which picks the entry type by its kind. The keys are
 * spelled out on both sides, so writer and reader must change together.
 */
#include "server/import/catalogue_dump.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "protocol/base64.h"
#include "server/import/import_error.h"

namespace klyra::server {
namespace {

using nlohmann::json;

// The header check compares both values for equality, so raising the version makes the reader
// refuse dumps written with the former one.
constexpr const char* kFormat = "klyra-catalogue-dump";
constexpr int kFormatVersion = 1;
// Recordings read from the store at a time.
constexpr size_t kRecordingPage = 64;

std::string Base64(const std::string& bytes) {
  return Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string Unbase64(const json& text) {
  const std::optional<std::vector<uint8_t>> bytes = Base64Decode(text.get<std::string>());
  if (!bytes) throw ImportError(ImportErrorCode::kBadDump, "dump: a base64 value does not decode");
  return std::string(bytes->begin(), bytes->end());
}

// A 32-bit number of an entry; a number beyond 32 bits is refused, not
// wrapped.
int32_t Int32(const json& entry, const char* key) {
  // Read at 64 bits so that the range can be tested before narrowing: 2147483647 passes,
  // 2147483648 raises.
  const int64_t value = entry.at(key).get<int64_t>();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw ImportError(ImportErrorCode::kBadDump, std::string("dump: ") + key + " beyond 32 bits");
  }
  return static_cast<int32_t>(value);
}

// Valid UTF-8 stays a plain JSON string. A title holding the lone byte E9 fails the trial dump and
// becomes an object with a base64 key instead, which keeps its exact bytes.
json Text(const std::string& text) {
  try {
    json value = text;
    (void)value.dump();  // raises for bytes that are not UTF-8
    return value;
  } catch (const json::type_error&) {
    return json{{"base64", Base64(text)}};
  }
}

json Text(const std::optional<std::string>& text) { return text ? Text(*text) : json(nullptr); }

// Undoes Text by looking at the JSON type. Null gives nullopt while "" gives a present, empty
// string, so the two stay distinct across a dump.
std::optional<std::string> ReadText(const json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_object()) return Unbase64(value.at("base64"));
  return value.get<std::string>();
}

json SongEntry(const CatalogueSong& song) {
  return {{"kind", "song"},
          {"id", song.id},
          {"title", Text(song.title)},
          {"artist", Text(song.artist)},
          {"genre", Text(song.genre)},
          {"isrc", Text(song.isrc)},
          {"duration_ms", song.durationMs},
          {"uploader", Text(song.uploader)}};
}

json AlbumEntry(const AlbumRecord& album) {
  return {{"kind", "album"},
          {"id", album.id},
          {"title", Text(album.title)},
          {"artist", Text(album.artist)},
          {"ean", Text(album.ean)},
          {"street_date", Text(album.streetDate)},
          {"country", Text(album.country)},
          {"album_type", Text(album.albumType)},
          {"uploader", Text(album.uploader)}};
}

json RecordingEntry(const StoredRecording& recording) {
  // Phases carry no index of their own: they are written in stored order and appended in the order
  // read, so their position in the array must be kept.
  json phases = json::array();
  for (const std::vector<uint8_t>& phase : recording.fingerprints.phases) {
    phases.push_back(Base64Encode(phase.data(), phase.size()));
  }
  return {{"kind", "recording"},
          {"id", recording.fingerprints.recordingId},
          {"song", recording.fingerprints.songId},
          {"ordinal", recording.fingerprints.ordinal},
          {"source", Text(recording.source)},
          {"uploader", Text(recording.uploader)},
          {"content_hash", Text(recording.contentHash)},
          {"phases", phases}};
}

// dump() without an indent keeps the entry on one line and escapes line breaks inside strings,
// which the reader's getline relies on. It raises for bytes that are not UTF-8, so stored texts
// must go through Text first.
void Put(std::ostream& out, const json& entry) {
  out << entry.dump() << '\n';
  if (!out) throw ImportError(ImportErrorCode::kFile, "dump: writing failed");
}

// One line of a dump into the restore.
void Restore(const json& entry, CatalogueRestore& restore, DumpCounts& counts) {
  // at() and get() raise json exceptions for a missing key or a wrong type, and ReadCatalogueDump
  // adds the line number to them. A text that is absent must therefore be written as null, not
  // left out.
  const std::string kind = entry.at("kind").get<std::string>();
  if (kind == "client") {
    restore.AddClient(
        ClientRecord{ReadText(entry.at("id")).value_or(""), entry.at("upload").get<bool>()});
  } else if (kind == "song") {
    CatalogueSong song;
    song.id = entry.at("id").get<int64_t>();
    song.title = ReadText(entry.at("title"));
    song.artist = ReadText(entry.at("artist"));
    song.genre = ReadText(entry.at("genre"));
    song.isrc = ReadText(entry.at("isrc"));
    song.durationMs = Int32(entry, "duration_ms");
    song.uploader = ReadText(entry.at("uploader"));
    restore.AddSong(song);
    ++counts.songs;
  } else if (kind == "album") {
    AlbumRecord album;
    album.id = entry.at("id").get<int64_t>();
    album.title = ReadText(entry.at("title"));
    album.artist = ReadText(entry.at("artist"));
    album.ean = ReadText(entry.at("ean"));
    album.streetDate = ReadText(entry.at("street_date"));
    album.country = ReadText(entry.at("country"));
    album.albumType = ReadText(entry.at("album_type"));
    album.uploader = ReadText(entry.at("uploader"));
    restore.AddAlbum(album);
  } else if (kind == "track") {
    AlbumTrack track;
    track.song.id = entry.at("song").get<int64_t>();
    track.mediaIndex = Int32(entry, "media_index");
    track.trackNumber = Int32(entry, "track_number");
    restore.AddTrack(entry.at("album").get<int64_t>(), track);
  } else if (kind == "recording") {
    StoredRecording recording;
    recording.fingerprints.recordingId = entry.at("id").get<int64_t>();
    recording.fingerprints.songId = entry.at("song").get<int64_t>();
    recording.fingerprints.ordinal = Int32(entry, "ordinal");
    recording.source = ReadText(entry.at("source"));
    recording.uploader = ReadText(entry.at("uploader"));
    recording.contentHash = ReadText(entry.at("content_hash"));
    for (const json& phase : entry.at("phases")) {
      const std::string bytes = Unbase64(phase);
      recording.fingerprints.phases.emplace_back(bytes.begin(), bytes.end());
    }
    restore.AddRecording(recording);
    ++counts.recordings;
  } else {
    // Cutting the kind to 32 characters keeps the message short whatever the line holds.
    throw ImportError(ImportErrorCode::kBadDump, "dump: unknown entry kind " + kind.substr(0, 32));
  }
}

}  // namespace

DumpCounts WriteCatalogueDump(CatalogueStore& store, std::ostream& out) {
  DumpCounts counts;
  Put(out, {{"format", kFormat}, {"version", kFormatVersion}});
  for (const ClientRecord& client : store.ListClients()) {
    Put(out, {{"kind", "client"}, {"id", Text(client.id)}, {"upload", client.mayUpload}});
  }
  for (const SongListing& row : store.ListSongs()) {
    Put(out, SongEntry(row.song));
    ++counts.songs;
  }
  // The list is walked twice so that all albums are written before the first track, which names
  // its album and song by id.
  const std::vector<AlbumRecord> albums = store.ListAlbums();
  for (const AlbumRecord& album : albums) Put(out, AlbumEntry(album));
  for (const AlbumRecord& album : albums) {
    for (const AlbumTrack& track : store.TracksOfAlbum(album.id)) {
      Put(out, {{"kind", "track"},
                {"album", album.id},
                {"song", track.song.id},
                {"media_index", track.mediaIndex},
                {"track_number", track.trackNumber}});
    }
  }
  // Pages through the recordings with the last id as cursor, so that they need not all be in
  // memory. The end is a call that returns the id it was given: 150 recordings in pages of 64 take
  // three calls that advance (64, 64, 22) and a fourth that does not.
  for (int64_t last = 0;;) {
    const int64_t next =
        store.ForEachStoredRecordingAfter(last, kRecordingPage, [&](const StoredRecording& r) {
          Put(out, RecordingEntry(r));
          ++counts.recordings;
        });
    if (next == last) break;
    last = next;
  }
  // Put tests the stream after each line, but bytes may still be buffered then; ExportCommand
  // tests it again once this has returned.
  out.flush();
  return counts;
}

DumpCounts ReadCatalogueDump(std::istream& in, CatalogueStore& store) {
  DumpCounts counts;
  store.Restore([&](CatalogueRestore& restore) {
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
      ++number;
      try {
        // A blank line is not valid JSON and raises here; the newline that ends the last entry
        // does not count as a further line.
        const json entry = json::parse(line);
        if (number == 1) {
          if (entry.value("format", "") != kFormat || entry.value("version", 0) != kFormatVersion) {
            throw ImportError(ImportErrorCode::kBadDump,
                              "not a catalogue dump of version " + std::to_string(kFormatVersion));
          }
          continue;
        }
        Restore(entry, restore, counts);
      } catch (const json::exception& error) {
        throw ImportError(ImportErrorCode::kBadDump,
                          "dump line " + std::to_string(number) + ": " + error.what());
      } catch (const StoreError& error) {
        throw ImportError(ImportErrorCode::kBadDump,
                          "dump line " + std::to_string(number) + ": " + error.what());
      }
    }
    // Without any line the header test above never ran, so empty input needs its own refusal.
    if (number == 0) throw ImportError(ImportErrorCode::kBadDump, "the dump is empty");
  });
  return counts;
}

}  // namespace klyra::server
