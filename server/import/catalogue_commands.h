// The commands of klyra-server that show and manage a catalogue: listings
// as text or JSON, the client ids' upload rights, removing and retagging a
// song, and the portable dump. In: the catalogue location and the command's
// values; out: lines on the given stream and the exit status (0 done, 1 a
// song or client id not found). Each opens the catalogue in the mode it
// needs: read-only commands never create or write a file. Failures raise
// ImportError (StoreError for the catalogue), naming the catalogue.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace klyra::server {

int ListSongsCommand(const std::string& db, bool json, std::ostream& out);
int StatsCommand(const std::string& db, bool json, std::ostream& out);

// Lists the client id's hash with its rights, replacing those listed (creates
// the catalogue). An empty clientId with mayUpload: a new random id, printed
// once. Lines name the id by its ClientTag only.
int AddClientCommand(const std::string& db, const std::string& clientId, bool mayUpload,
                     std::ostream& out);
// As a table, or (asJson) an array of {"client": hash, "upload": bool}.
int ListClientsCommand(const std::string& db, bool asJson, std::ostream& out);
int RemoveClientCommand(const std::string& db, const std::string& clientId, std::ostream& out);

// songId as the catalogue shows it ("42"; "42-1" names the same song).
int RemoveSongCommand(const std::string& db, const std::string& songId, std::ostream& out);
int RetagSongCommand(const std::string& db, const std::string& songId,
                     const std::optional<std::string>& title,
                     const std::optional<std::string>& artist, std::ostream& out);

// Writes the dump to file and its summary line to out, or for "-" the dump
// to out and the summary to log;
// reads one from file, or from in for "-", into an empty catalogue (created
// when missing).
int ExportCommand(const std::string& db, const std::string& file, std::ostream& out,
                  std::ostream& log);
int ImportDumpCommand(const std::string& db, const std::string& file, std::istream& in,
                      std::ostream& out);

}  // namespace klyra::server
