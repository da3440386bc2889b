/*
 * Identifies audio files in this process and reports the matches as text or JSON. RunChosen opens
 * the catalogue and index once, then builds for each file both a JSON document and a text block;
 * the text is made from the same JSON matches, so the two forms agree. One of them is printed
 * after the last file, while errors go to stderr as they happen.
 */
#include "server/commands/identify_command.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "base/terminal_text.h"
#include "server/import/audio_file.h"
#include "server/import/import_error.h"
#include "server/import/local_identification.h"
#include "server/node/index_directory.h"

namespace klyra::server {
namespace {

using Json = nlohmann::ordered_json;

// An absent text becomes null, whose line MatchesText leaves out; an empty string would still get
// its line.
Json Text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// A match as klyra identify's --json gives it.
Json MatchJson(const LocalMatch& match) {
  // A negative durationMs means that the length is unknown and is given as null. The keys keep
  // this order in the output, since Json is the ordered kind.
  return {{"title", Text(match.song.title)},
          {"artist", Text(match.song.artist)},
          {"genre", Text(match.song.genre)},
          {"isrc", Text(match.song.isrc)},
          {"durationMs", match.song.durationMs < 0 ? Json(nullptr) : Json(match.song.durationMs)},
          {"confidence", match.confidence},
          {"position", match.positionMs},
          {"songId", match.song.id}};
}

// The matches as klyra identify prints them: "match 1 of 2" and a line per
// field the song has, or "no match".
std::string MatchesText(const Json& matches) {
  // Each key here must also be set by MatchJson, because at() throws on a missing one. The table's
  // order is the order of the printed lines.
  static const struct {
    const char* key;
    const char* label;
    const char* unit;
  } kFields[] = {{"title", "title", ""},
                 {"artist", "artist", ""},
                 {"genre", "genre", ""},
                 {"isrc", "ISRC", ""},
                 {"durationMs", "duration", " ms"},
                 {"confidence", "confidence", ""},
                 {"position", "position", ""},
                 {"songId", "song id", ""}};
  if (matches.empty()) return "no match\n";
  std::string text;
  for (size_t i = 0; i < matches.size(); ++i) {
    text += "match " + std::to_string(i + 1) + " of " + std::to_string(matches.size()) + "\n";
    for (const auto& field : kFields) {
      const Json& value = matches[i].at(field.key);
      if (value.is_null()) continue;
      // Strings are taken without their JSON quotes and numbers as dump() writes them: a
      // durationMs of 215000 gives "  duration: 215000 ms".
      text += std::string("  ") + field.label + ": " +
              TerminalSafe(value.is_string() ? value.get<std::string>() : value.dump()) +
              field.unit + "\n";
    }
  }
  return text;
}

// text's lines indented under "name:".
std::string UnderName(const std::string& name, const std::string& text) {
  std::string block = TerminalSafe(name) + ":\n";
  size_t start = 0;
  // Copies only lines that end in a newline, as each line of MatchesText does. "no match\n" for
  // a.mp3 becomes "a.mp3:\n  no match\n".
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    block += "  " + text.substr(start, end - start) + "\n";
  }
  return block;
}

}  // namespace

IdentifyCommand::IdentifyCommand(CLI::App& app) {
  command_ = app.add_subcommand(
      "identify",
      "identify audio files against the catalogue without a server, as klyra identify prints "
      "them");
  command_->add_option("--db", db_, "catalogue file or postgresql:// URI")->capture_default_str();
  command_->add_option("--index-dir", indexDir_,
                       "index segments folder, read as it is (default: beside a catalogue file; "
                       "\"none\": the catalogue's fingerprints read into memory)");
  command_->add_flag("--json", json_, "one JSON document (for several files, an array of them)");
  command_->add_option("FILE", files_, "audio files or folders (searched recursively)")->required();
}

std::optional<int> IdentifyCommand::RunChosen() {
  if (!command_->parsed()) return std::nullopt;
  const std::vector<std::string> files = AudioFilesIn(files_);
  // Opened outside the per-file try: a catalogue or index that cannot be read ends the whole
  // command, not just one file.
  const LocalIdentification local(db_, IndexDirectory(db_, indexDir_));
  Json documents = Json::array();
  std::string text;
  int status = 0;
  for (const std::string& file : files) {
    Json document = {{"command", "identify"}, {"file", file}, {"channel", "mix"}};
    try {
      Json matches = Json::array();
      for (const LocalMatch& match : local.Identify(file)) matches.push_back(MatchJson(match));
      // The text must be built before matches is moved into the document below.
      text += files.size() == 1 ? MatchesText(matches) : UnderName(file, MatchesText(matches));
      document["matches"] = std::move(matches);
      document["code"] = 0;
    } catch (const ImportError& error) {
      // An ImportError costs only its own file: the loop goes on, the text gets no block for it,
      // and its document carries "error" in place of "matches". Other exceptions end the command.
      std::cerr << "klyra-server: " << TerminalSafe(error.what()) << "\n";
      document["code"] = 1;
      document["error"] = error.what();
      status = 1;
    }
    documents.push_back(std::move(document));
  }
  if (json_) {
    // The number of files found decides the form, not the number of arguments: a folder holding
    // one audio file gives a plain object. No files at all give an empty array.
    const Json& shown = files.size() == 1 ? documents.front() : documents;
    // File names and tags may hold bytes that are not UTF-8; dump() would throw on them by
    // default, and with replace it writes the replacement character.
    std::cout << JsonTerminalSafe(shown.dump(2, ' ', false, Json::error_handler_t::replace))
              << "\n";
  } else {
    std::cout << text;
  }
  return status;
}

}  // namespace klyra::server
