// klyra-server: serve the identification service and redirector, import
// audio into the catalogue, and show the catalogue.
#include <pthread.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include "server/catalogue_importer.h"
#include "server/catalogue_store.h"
#include "server/http_server.h"
#include "server/identification_service.h"
#include "server/matcher.h"
#include "server/redirector.h"

namespace {

using namespace klyra::server;

constexpr const char* kDefaultDb = "klyra-catalogue.db";
constexpr const char* kDefaultListen = "127.0.0.1:8090";

HostPort RequireHostPort(const std::string& text) {
  const std::optional<HostPort> parsed = ParseHostPort(text);
  if (!parsed) throw std::runtime_error("not HOST:PORT: " + text);
  return *parsed;
}

struct ServeOptions {
  std::string db = kDefaultDb;
  std::string listen = kDefaultListen;
  std::string advertise;
  std::vector<std::string> redirectTo;
  unsigned threads = 0;
  bool quiet = false;
};

int Serve(const ServeOptions& options) {
  // SIGINT and SIGTERM are taken by sigwait below, not by a worker thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  const HostPort address = RequireHostPort(options.listen);
  std::unique_ptr<CatalogueStore> store = OpenSqliteStore(options.db);
  Matcher matcher;
  const size_t loaded = LoadCatalogue(*store, matcher);

  std::mutex logMutex;
  const auto log = [&](const std::string& line) {
    if (options.quiet) return;
    std::lock_guard<std::mutex> lock(logMutex);
    std::cout << "klyra-server: " << line << std::endl;
  };
  IdentificationService service(*store, matcher, log);

  // The redirector is made once the port is known (--listen may give port 0);
  // no request is served before Start.
  std::unique_ptr<Redirector> redirector;
  HttpHandlers handlers;
  handlers.identify = [&](const std::string& body) { return service.AnswerForm(body); };
  handlers.redirect = [&](const std::string& clientId) { return redirector->AnswerBody(clientId); };
  HttpServer server(address.host, address.port, handlers);

  std::vector<HostPort> targets;
  for (const std::string& target : options.redirectTo) targets.push_back(RequireHostPort(target));
  if (targets.empty()) {
    targets.push_back(options.advertise.empty() ? HostPort{address.host, server.Port()}
                                                : RequireHostPort(options.advertise));
  }
  redirector = std::make_unique<Redirector>(targets);

  const unsigned threads = options.threads != 0
                               ? options.threads
                               : std::min(8u, std::max(2u, std::thread::hardware_concurrency()));
  server.Start(static_cast<int>(threads));
  std::cout << "klyra-server: " << loaded << " recordings (" << matcher.IndexEntries()
            << " index entries) from " << options.db << ", listening on " << address.host << ":"
            << server.Port() << ", redirecting to " << targets[0].host << ":" << targets[0].port
            << std::endl;

  int received = 0;
  sigwait(&signals, &received);
  log("stopping on signal " + std::to_string(received));
  server.Stop();
  return 0;
}

int Import(const std::string& db, const std::vector<std::string>& paths, bool tagsFromFileName,
           unsigned threads) {
  const std::vector<std::string> files = AudioFilesIn(paths);
  std::unique_ptr<CatalogueStore> store = OpenSqliteStore(db);
  const ImportReport report = ImportFiles(*store, files, tagsFromFileName, threads, std::cerr);
  std::printf("imported %zu tracks (%.0f s of audio) in %.1f s, %zu failed\n", report.imported,
              report.audioSeconds, report.seconds, report.failed);
  return report.failed == 0 ? 0 : 1;
}

std::string Shown(const std::optional<std::string>& text) { return text.value_or("-"); }

int List(const std::string& db) {
  std::unique_ptr<CatalogueStore> store = OpenSqliteStore(db);
  std::printf("%-8s %-32s %-24s %-24s %8s %s\n", "SONG", "TITLE", "ARTIST", "ALBUM", "LENGTH",
              "RECORDINGS");
  for (const SongListing& row : store->ListSongs()) {
    const int32_t seconds = row.song.durationMs < 0 ? 0 : row.song.durationMs / 1000;
    std::printf("%-8lld %-32.32s %-24.24s %-24.24s %5d:%02d %d\n",
                static_cast<long long>(row.song.id), Shown(row.song.title).c_str(),
                Shown(row.song.artist).c_str(), Shown(row.album).c_str(), seconds / 60,
                seconds % 60, row.recordings);
  }
  return 0;
}

int Stats(const std::string& db) {
  std::unique_ptr<CatalogueStore> store = OpenSqliteStore(db);
  const CatalogueStats stats = store->Stats();
  std::printf(
      "songs:        %lld\nrecordings:   %lld\nalbums:       %lld\n"
      "audio:        %.1f hours (%lld frames of 30 ms)\nfingerprints: %.1f MiB\n",
      static_cast<long long>(stats.songs), static_cast<long long>(stats.recordings),
      static_cast<long long>(stats.albums), stats.frames * 0.03 / 3600.0,
      static_cast<long long>(stats.frames), stats.fingerprintBytes / 1048576.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"klyra-server: reference identification service, redirector and catalogue"};
  app.require_subcommand(1);

  ServeOptions serve;
  CLI::App* serveCommand = app.add_subcommand("serve", "serve POST /klyra and the redirector");
  serveCommand->add_option("--db", serve.db, "catalogue file")->capture_default_str();
  serveCommand->add_option("--listen", serve.listen, "HOST:PORT to listen on (port 0: any)")
      ->capture_default_str();
  serveCommand->add_option("--advertise", serve.advertise,
                           "HOST:PORT the redirector names (default: the listen address)");
  serveCommand->add_option("--redirect-to", serve.redirectTo,
                           "servers the redirector names, spread by client id (repeatable)");
  serveCommand->add_option("--threads", serve.threads, "worker threads (default: cores, 2 to 8)");
  serveCommand->add_flag("--quiet", serve.quiet, "no line per request");

  std::string db = kDefaultDb;
  std::vector<std::string> paths;
  bool tagsFromFileName = false;
  unsigned threads = 0;
  CLI::App* importCommand = app.add_subcommand("import", "add audio files to the catalogue");
  importCommand->add_option("--db", db, "catalogue file")->capture_default_str();
  importCommand->add_option("paths", paths, "audio files or folders")->required();
  importCommand->add_flag("--tags-from-file-name", tagsFromFileName,
                          "take artist and title from \"Artist - Title.ext\"");
  importCommand->add_option("--threads", threads, "decoding threads (default: cores)");

  CLI::App* listCommand = app.add_subcommand("list", "list the catalogue's songs");
  listCommand->add_option("--db", db, "catalogue file")->capture_default_str();
  CLI::App* statsCommand = app.add_subcommand("stats", "show the catalogue's size");
  statsCommand->add_option("--db", db, "catalogue file")->capture_default_str();

  CLI11_PARSE(app, argc, argv);
  try {
    if (*serveCommand) return Serve(serve);
    if (*importCommand) return Import(db, paths, tagsFromFileName, threads);
    if (*listCommand) return List(db);
    if (*statsCommand) return Stats(db);
  } catch (const std::exception& error) {
    std::cerr << "klyra-server: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
