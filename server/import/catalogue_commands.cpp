/*
 * Runs the console commands over a catalogue: a command opens the store in the mode it needs,
 * makes its store calls and writes lines or JSON to the stream it was given. Arguments that can be
 * refused are checked before the store is opened, so a bad one leaves the catalogue untouched. No
 * state is kept between commands, as each owns its store only while it runs. The listings pass
 * catalogue text through TerminalSafe or JsonTerminalSafe before printing it, and a new column
 * must do the same.
 */
#include "server/import/catalogue_commands.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/terminal_text.h"
#include "server/catalogue/catalogue_store.h"
#include "server/catalogue/client_key.h"
#include "server/import/catalogue_dump.h"
#include "server/import/import_error.h"
#include "server/import/list_columns.h"

namespace klyra::server {
namespace {

using nlohmann::json;

// The FILE of export and import-catalogue that names standard output or
// input.
constexpr const char* kStandardStream = "-";

// Listings show imported songs' uploader as this.
constexpr const char* kImported = "import";

std::string Shown(const std::optional<std::string>& text) { return text.value_or("-"); }

// A missing text is null in JSON but "-" in the tables, where it looks the same as a text that
// really is "-".
json Value(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// JSON for people and scripts: bytes that are not UTF-8 shown as U+FFFD,
// and control characters escaped, so that none reaches the terminal.
void PrintJson(const json& value, std::ostream& out) {
  out << JsonTerminalSafe(value.dump(2, ' ', false, json::error_handler_t::replace)) << '\n';
}

// The values go straight to snprintf, so their types must match the conversions: a std::string
// needs c_str(), and an int64_t a cast to long long for %lld. The buffer holds 511 characters and
// the terminator; anything longer is cut. Song rows send only their numbers through here and
// stream their texts.
template <typename... Values>
std::string Format(const char* format, Values... values) {
  char line[512];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

// Drops the recording part of an id and keeps the song number. Callers run it before opening the
// store, so a malformed id raises without touching the catalogue.
int64_t RequireSongNumber(const std::string& text) {
  const std::optional<SongIdParts> parts = ParseSongIdText(text);
  if (!parts) throw ImportError(ImportErrorCode::kBadArgument, "not a song id: " + text);
  return parts->songId;
}

}  // namespace

int ListSongsCommand(const std::string& db, bool asJson, std::ostream& out) {
  const std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db, OpenMode::kReadOnly);
  const std::vector<SongListing> songs = store->ListSongs();
  if (asJson) {
    json rows = json::array();
    for (const SongListing& row : songs) {
      rows.push_back({{"songId", row.song.id},
                      {"title", Value(row.song.title)},
                      {"artist", Value(row.song.artist)},
                      {"genre", Value(row.song.genre)},
                      {"album", Value(row.album)},
                      {"durationMs", row.song.durationMs},
                      {"recordings", row.recordings},
                      {"uploader", Value(row.song.uploader)}});
    }
    PrintJson(rows, out);
    return 0;
  }
  out << Format("%-8s %-32s %-24s %-24s %8s %-10s %s\n", "SONG", "TITLE", "ARTIST", "ALBUM",
                "LENGTH", "RECORDINGS", "UPLOADER");
  const bool utf8 = OutputIsUtf8();
  // Texts without their control characters (an escape sequence in a title
  // would clear the screen), then fitted to their columns.
  const auto column = [utf8](const std::string& text, size_t width) {
    return ListColumn(TerminalSafe(text), width, utf8);
  };
  for (const SongListing& row : songs) {
    // A negative length shows as 0:00; 215000 ms gives 215 s and shows as 3:35. The JSON form
    // keeps the stored value, negative or not.
    const int32_t seconds = row.song.durationMs < 0 ? 0 : row.song.durationMs / 1000;
    std::string uploader = column(row.song.uploader.value_or(kImported), 32);
    // Takes the padding off the last column. For a text of spaces only, find_last_not_of gives
    // npos, and npos + 1 wraps to 0, so the whole string is erased.
    uploader.erase(uploader.find_last_not_of(' ') + 1);
    out << Format("%-8lld ", static_cast<long long>(row.song.id))
        << column(Shown(row.song.title), 32) << ' ' << column(Shown(row.song.artist), 24) << ' '
        << column(Shown(row.album), 24)
        << Format(" %5d:%02d %-10d ", seconds / 60, seconds % 60, row.recordings) << uploader
        << '\n';
  }
  return 0;
}

int StatsCommand(const std::string& db, bool asJson, std::ostream& out) {
  const std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db, OpenMode::kReadOnly);
  const CatalogueStats stats = store->Stats();
  // A frame lasts 30 ms, so 120000 frames are 3600 s, or 1.0 hours.
  const double hours = stats.frames * 0.03 / 3600.0;
  if (asJson) {
    PrintJson({{"songs", stats.songs},
               {"recordings", stats.recordings},
               {"albums", stats.albums},
               {"frames", stats.frames},
               {"audioHours", hours},
               {"fingerprintBytes", stats.fingerprintBytes}},
              out);
    return 0;
  }
  out << Format(
      "songs:        %lld\nrecordings:   %lld\nalbums:       %lld\n"
      "audio:        %.1f hours (%lld frames of 30 ms)\nfingerprints: %.1f MiB\n",
      static_cast<long long>(stats.songs), static_cast<long long>(stats.recordings),
      static_cast<long long>(stats.albums), hours, static_cast<long long>(stats.frames),
      stats.fingerprintBytes / 1048576.0);
  return 0;
}

int AddClientCommand(const std::string& db, const std::string& given, bool mayUpload,
                     std::ostream& out) {
  // An empty id asks for a new one, which is made only together with the upload right. The test
  // comes before the kCreate open, so a refused call creates no catalogue.
  if (given.empty() && !mayUpload) {
    throw ImportError(ImportErrorCode::kBadArgument,
                      "clients add: give a client id, or --upload for a new one");
  }
  const std::string clientId = given.empty() ? GenerateClientKey() : given;
  // Only the hash goes into the store. A generated id is printed after this returns, so if storing
  // raises, no id is shown.
  OpenCatalogueStore(db, OpenMode::kCreate)
      ->SetClient(ClientRecord{ClientKeyHash(clientId), mayUpload});
  if (given.empty()) {
    out << "new client id (shown only now; the catalogue keeps its hash): " << clientId << "\n";
  }
  out << "client " << ClientTag(clientId) << (mayUpload ? " may upload\n" : " may not upload\n");
  return 0;
}

int ListClientsCommand(const std::string& db, bool asJson, std::ostream& out) {
  const std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db, OpenMode::kReadOnly);
  const std::vector<ClientRecord> clients = store->ListClients();
  if (asJson) {
    json rows = json::array();
    for (const ClientRecord& client : clients) {
      rows.push_back({{"client", client.id}, {"upload", client.mayUpload}});
    }
    PrintJson(rows, out);
    return 0;
  }
  out << Format("%-40s %s\n", "CLIENT", "UPLOAD");
  for (const ClientRecord& client : clients) {
    out << Format("%-40s %s\n", TerminalSafe(client.id).c_str(), client.mayUpload ? "yes" : "no");
  }
  return 0;
}

int RemoveClientCommand(const std::string& db, const std::string& clientId, std::ostream& out) {
  const std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db, OpenMode::kExisting);
  // Listed by its hash, or as itself by an older version.
  const bool hashed = store->RemoveClient(ClientKeyHash(clientId));
  // The left call runs whatever hashed holds, so both forms of the id are removed. With the
  // operands swapped, && would skip this removal once the hash had been found.
  if (!store->RemoveClient(clientId) && !hashed) {
    out << "no client " << ClientTag(clientId) << " in " << ShownLocation(db) << "\n";
    return 1;
  }
  out << "client " << ClientTag(clientId) << " removed\n";
  return 0;
}

int RemoveSongCommand(const std::string& db, const std::string& songId, std::ostream& out) {
  const int64_t song = RequireSongNumber(songId);
  if (!OpenCatalogueStore(db, OpenMode::kExisting)->RemoveSong(song)) {
    out << "no song " << song << " in " << ShownLocation(db) << "\n";
    return 1;
  }
  out << "song " << song << " removed\n";
  return 0;
}

int RetagSongCommand(const std::string& db, const std::string& songId,
                     const std::optional<std::string>& title,
                     const std::optional<std::string>& artist, std::ostream& out) {
  const int64_t song = RequireSongNumber(songId);
  // An empty string counts as given, since only the presence of the option is tested.
  if (!title && !artist)
    throw ImportError(ImportErrorCode::kBadArgument, "retag needs --title or --artist");
  if (!OpenCatalogueStore(db, OpenMode::kExisting)->RetagSong(song, title, artist)) {
    out << "no song " << song << " in " << ShownLocation(db) << "\n";
    return 1;
  }
  out << "song " << song << " retagged\n";
  return 0;
}

int ExportCommand(const std::string& db, const std::string& file, std::ostream& out,
                  std::ostream& log) {
  // The store opens first, so a catalogue that cannot be opened raises before the target file is
  // truncated.
  const std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db, OpenMode::kReadOnly);
  if (file == kStandardStream) {
    const DumpCounts counts = WriteCatalogueDump(*store, out);
    // Pushes out buffered bytes so that a late write error shows in the stream state before
    // success is reported.
    out.flush();
    if (!out) throw ImportError(ImportErrorCode::kFile, "standard output: writing failed");
    log << "exported " << counts.songs << " songs and " << counts.recordings
        << " recordings to standard output\n";
    return 0;
  }
  std::ofstream dump(file, std::ios::binary | std::ios::trunc);
  if (!dump) throw ImportError(ImportErrorCode::kFile, file + ": cannot be written");
  const DumpCounts counts = WriteCatalogueDump(*store, dump);
  // Closing writes the last buffered bytes and sets the fail state if that does not work, so the
  // test must follow the close.
  dump.close();
  if (!dump) throw ImportError(ImportErrorCode::kFile, file + ": writing failed");
  out << "exported " << counts.songs << " songs and " << counts.recordings << " recordings to "
      << file << "\n";
  return 0;
}

int ImportDumpCommand(const std::string& db, const std::string& file, std::istream& in,
                      std::ostream& out) {
  const bool standard = file == kStandardStream;
  std::ifstream opened;
  // The dump is opened before the store, because kCreate would otherwise leave a new catalogue
  // behind for a file that cannot be read.
  if (!standard) {
    opened.open(file, std::ios::binary);
    if (!opened) throw ImportError(ImportErrorCode::kFile, file + ": cannot be read");
  }
  std::istream& dump = standard ? in : opened;
  const std::string name = standard ? "standard input" : file;
  const std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db, OpenMode::kCreate);
  // Standard exceptions raised while reading, store errors included, leave as kBadDump with the
  // source in front, as in "standard input: the dump is empty". The store is opened outside the
  // try, so a failure to open it keeps its own type.
  try {
    const DumpCounts counts = ReadCatalogueDump(dump, *store);
    out << "imported " << counts.songs << " songs and " << counts.recordings << " recordings from "
        << name << "\n";
  } catch (const std::exception& error) {
    throw ImportError(ImportErrorCode::kBadDump, name + ": " + error.what());
  }
  return 0;
}

}  // namespace klyra::server
