// klyra-server: serve the identification service and redirector (or the
// redirector alone in front of several servers), import audio into the
// catalogue, and show the catalogue.
#include <pthread.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "server/audio_file.h"
#include "server/catalogue/catalogue_follower.h"
#include "server/catalogue/catalogue_store.h"
#include "server/catalogue_importer.h"
#include "server/http_server.h"
#include "server/identification_service.h"
#include "server/match/matcher.h"
#include "server/node_health.h"
#include "server/redirector.h"
#include "server/service_answer.h"

namespace {

using namespace klyra::server;

constexpr const char* kDefaultDb = "klyra-catalogue.db";
constexpr const char* kDefaultListen = "127.0.0.1:8090";

HostPort RequireHostPort(const std::string& text) {
  const std::optional<HostPort> parsed = ParseHostPort(text);
  if (!parsed) throw std::runtime_error("not HOST:PORT: " + text);
  return *parsed;
}

// --listen: HOST:PORT, where port 0 asks for any free port.
HostPort RequireListenAddress(const std::string& text) {
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ":0") == 0) {
    return HostPort{text.substr(0, text.size() - 2), 0};
  }
  return RequireHostPort(text);
}

// The index directory: --index-dir, else beside a catalogue file; a
// PostgreSQL catalogue's nodes keep their index in memory unless told.
std::string IndexDirectory(const std::string& db, const std::string& option) {
  if (!option.empty()) return option == "none" ? std::string() : option;
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) return "";
  return db + ".index";
}

struct ServeOptions {
  std::string db = kDefaultDb;
  std::string indexDir;
  uint64_t flushRows = MatcherSettings{}.freshRows;
  int keySteps = MatcherSettings{}.keySteps;
  std::string listen = kDefaultListen;
  std::string advertise;
  std::vector<std::string> redirectTo;
  unsigned threads = 0;
  unsigned syncMs = 250;
  unsigned healthMs = 500;
  bool quiet = false;
};

// Lines on stdout, one writer at a time; nothing when quiet.
class LineLog {
 public:
  explicit LineLog(bool quiet) : quiet_(quiet) {}
  void operator()(const std::string& line) {
    if (quiet_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    std::cout << "klyra-server: " << line << std::endl;
  }
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& line) { (*this)(line); };
  }

 private:
  bool quiet_;
  std::mutex mutex_;
};

// SIGINT and SIGTERM are taken by WaitForStop, not by a worker thread: call
// before any thread starts.
sigset_t BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

void WaitForStop(const sigset_t& signals, LineLog& log) {
  int received = 0;
  sigwait(&signals, &received);
  log("stopping on signal " + std::to_string(received));
}

unsigned WorkerThreads(unsigned requested) {
  return requested != 0 ? requested
                        : std::min(8u, std::max(2u, std::thread::hardware_concurrency()));
}

// The redirector over targets, health-checked every healthMs (0: never).
struct Balancer {
  std::unique_ptr<NodeHealth> health;
  std::unique_ptr<Redirector> redirector;
};

Balancer MakeBalancer(const std::vector<HostPort>& targets, unsigned healthMs, LineLog& log) {
  Balancer balancer;
  Redirector::Usable usable;
  if (healthMs > 0) {
    HealthSettings settings;
    settings.interval = std::chrono::milliseconds(healthMs);
    balancer.health = std::make_unique<NodeHealth>(targets, settings, log.Sink());
    usable = [health = balancer.health.get()](size_t index) { return health->Healthy(index); };
  }
  balancer.redirector = std::make_unique<Redirector>(targets, usable);
  return balancer;
}

std::vector<HostPort> HostPorts(const std::vector<std::string>& texts) {
  std::vector<HostPort> addresses;
  for (const std::string& text : texts) addresses.push_back(RequireHostPort(text));
  return addresses;
}

int Serve(const ServeOptions& options) {
  const sigset_t signals = BlockStopSignals();
  const HostPort address = RequireListenAddress(options.listen);
  LineLog log(options.quiet);
  const auto opening = std::chrono::steady_clock::now();
  std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(options.db);
  MatcherSettings settings;
  settings.freshRows = options.flushRows;
  settings.keySteps = options.keySteps;
  const std::string indexDir = IndexDirectory(options.db, options.indexDir);
  std::unique_ptr<Matcher> opened;
  try {
    opened = std::make_unique<Matcher>(settings, indexDir, log.Sink());
  } catch (const SegmentError& error) {
    // Another node on this machine holds the directory: this one keeps its
    // index in memory.
    log(std::string(error.what()) + "; this node keeps its index in memory");
    opened = std::make_unique<Matcher>(settings, "", log.Sink());
  }
  Matcher& matcher = *opened;
  CatalogueFollower follower(*store, matcher, log.Sink());
  const size_t loaded = follower.CatchUpInBulk();
  const double startSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
  // With polling, this node's own uploads go through the follower, which
  // then skips them when a poll meets them.
  IdentificationService::Indexer index;
  if (options.syncMs > 0) {
    index = [&follower](const RecordingFingerprints& recording) { follower.Index(recording); };
  }
  IdentificationService service(*store, matcher, log.Sink(), index);

  // The redirector is made once the port is known (--listen may give port 0);
  // no request is served before Start.
  Balancer balancer;
  HttpHandlers handlers;
  handlers.identify = [&](const std::string& body) { return service.AnswerForm(body); };
  handlers.redirect = [&](const std::string& clientId) {
    return balancer.redirector->AnswerBody(clientId);
  };
  HttpServer server(address.host, address.port, handlers);

  std::vector<HostPort> targets = HostPorts(options.redirectTo);
  if (targets.empty()) {
    // Only this server: nothing to check.
    targets.push_back(options.advertise.empty() ? HostPort{address.host, server.Port()}
                                                : RequireHostPort(options.advertise));
    balancer = MakeBalancer(targets, 0, log);
  } else {
    balancer = MakeBalancer(targets, options.healthMs, log);
  }

  server.Start(static_cast<int>(WorkerThreads(options.threads)));
  // Recordings that other nodes store reach this node's matcher by polling.
  if (options.syncMs > 0) follower.Start(std::chrono::milliseconds(options.syncMs));
  std::cout << "klyra-server: " << matcher.Arrays() << " fingerprint arrays (" << loaded
            << " recordings indexed now; " << matcher.IndexEntries() << " index entries in "
            << matcher.Segments() << " segments, " << matcher.IndexBytes() / 1048576
            << " MiB) from " << ShownLocation(options.db) << " in " << startSeconds
            << " s, listening on " << address.host << ":" << server.Port() << ", redirecting to "
            << targets[0].host << ":" << targets[0].port << std::endl;

  WaitForStop(signals, log);
  follower.Stop();
  server.Stop();
  return 0;
}

struct RedirectOptions {
  std::string listen = kDefaultListen;
  std::vector<std::string> nodes;
  unsigned threads = 2;
  unsigned healthMs = 500;
  bool quiet = false;
};

// The redirector alone, without a catalogue: the front of several nodes.
int Redirect(const RedirectOptions& options) {
  const sigset_t signals = BlockStopSignals();
  const HostPort address = RequireListenAddress(options.listen);
  LineLog log(options.quiet);
  const std::vector<HostPort> nodes = HostPorts(options.nodes);
  const Balancer balancer = MakeBalancer(nodes, options.healthMs, log);

  HttpHandlers handlers;
  handlers.identify = [](const std::string&) {
    return ErrorAnswer(ServiceCode::kBadRequest,
                       "this is a redirector: ask it for a server, then POST to that server");
  };
  handlers.redirect = [&](const std::string& clientId) {
    return balancer.redirector->AnswerBody(clientId);
  };
  HttpServer server(address.host, address.port, handlers);
  server.Start(static_cast<int>(WorkerThreads(options.threads)));
  std::cout << "klyra-server: redirector listening on " << address.host << ":" << server.Port()
            << " for " << nodes.size() << " servers" << std::endl;

  WaitForStop(signals, log);
  server.Stop();
  return 0;
}

// Writes every catalogue recording not yet in the index directory into new
// segments (all of them after clear). A running server holds the directory
// and indexes new recordings itself: then nothing is done here.
void IndexCatalogue(CatalogueStore& store, const std::string& indexDir, int keySteps, bool clear) {
  if (indexDir.empty()) return;
  const auto started = std::chrono::steady_clock::now();
  std::unique_ptr<Matcher> matcher;
  try {
    MatcherSettings settings;
    settings.keySteps = keySteps;
    matcher = std::make_unique<Matcher>(settings, indexDir, [](const std::string& line) {
      std::cerr << "klyra-server: " << line << std::endl;
    });
  } catch (const SegmentError& error) {
    if (clear) throw;
    std::printf("%s: a running server indexes the new recordings\n", error.what());
    return;
  }
  if (clear) matcher->Clear();
  CatalogueFollower follower(store, *matcher);
  const size_t added = follower.CatchUpInBulk();
  std::printf(
      "indexed %zu recordings into %s in %.1f s (%zu fingerprint arrays in all, %zu segments)\n",
      added, indexDir.c_str(),
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
      matcher->Arrays(), matcher->Segments());
}

int Import(const std::string& db, const std::string& indexDir, int keySteps,
           const std::vector<std::string>& paths, bool tagsFromFileName, unsigned threads) {
  const std::vector<std::string> files = AudioFilesIn(paths);
  std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db);
  const ImportReport report = ImportFiles(*store, files, tagsFromFileName, threads, std::cerr);
  std::printf("imported %zu tracks (%.0f s of audio) in %.1f s, %zu failed\n", report.imported,
              report.audioSeconds, report.seconds, report.failed);
  IndexCatalogue(*store, IndexDirectory(db, indexDir), keySteps, false);
  return report.failed == 0 ? 0 : 1;
}

int Reindex(const std::string& db, const std::string& indexDir, int keySteps) {
  const std::string directory = IndexDirectory(db, indexDir);
  if (directory.empty()) throw std::runtime_error("no index directory: give --index-dir");
  std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db);
  IndexCatalogue(*store, directory, keySteps, true);
  return 0;
}

std::string Shown(const std::optional<std::string>& text) { return text.value_or("-"); }

int List(const std::string& db) {
  std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db);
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
  std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db);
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
  serveCommand
      ->add_option("--db", serve.db, "catalogue file or postgresql:// URI (shared by nodes)")
      ->capture_default_str();
  serveCommand->add_option("--listen", serve.listen, "HOST:PORT to listen on (port 0: any)")
      ->capture_default_str();
  serveCommand->add_option("--index-dir", serve.indexDir,
                           "index segments folder (default: beside a catalogue file, none for "
                           "PostgreSQL; \"none\": in memory)");
  serveCommand
      ->add_option("--flush-rows", serve.flushRows,
                   "fingerprint frames of new recordings kept in memory before they are "
                   "written as a segment")
      ->capture_default_str();
  serveCommand
      ->add_option(
          "--key-steps", serve.keySteps,
          "frame steps per index key: 2 finds more in noise, 3 stays fast beyond 10,000 tracks")
      ->capture_default_str();
  serveCommand->add_option("--advertise", serve.advertise,
                           "HOST:PORT the redirector names (default: the listen address)");
  serveCommand->add_option("--redirect-to", serve.redirectTo,
                           "servers the redirector names, spread by client id (repeatable)");
  serveCommand->add_option("--threads", serve.threads, "worker threads (default: cores, 2 to 8)");
  serveCommand
      ->add_option("--sync-ms", serve.syncMs,
                   "poll the catalogue for other nodes' recordings every this many ms (0: "
                   "never)")
      ->capture_default_str();
  serveCommand
      ->add_option("--health-ms", serve.healthMs,
                   "health-check the --redirect-to servers every this many ms (0: never)")
      ->capture_default_str();
  serveCommand->add_flag("--quiet", serve.quiet, "no line per request");

  RedirectOptions redirect;
  CLI::App* redirectCommand =
      app.add_subcommand("redirect", "serve only the redirector, in front of several servers");
  redirectCommand->add_option("--listen", redirect.listen, "HOST:PORT to listen on (port 0: any)")
      ->capture_default_str();
  redirectCommand->add_option("--node", redirect.nodes, "a server to hand out (repeatable)")
      ->required();
  redirectCommand
      ->add_option("--health-ms", redirect.healthMs,
                   "health-check every server this often, in ms (0: never)")
      ->capture_default_str();
  redirectCommand->add_option("--threads", redirect.threads, "worker threads")
      ->capture_default_str();
  redirectCommand->add_flag("--quiet", redirect.quiet, "no line per health change");

  std::string db = kDefaultDb;
  std::string indexDir;
  int keySteps = MatcherSettings{}.keySteps;
  std::vector<std::string> paths;
  bool tagsFromFileName = false;
  unsigned threads = 0;
  CLI::App* importCommand = app.add_subcommand("import", "add audio files to the catalogue");
  importCommand->add_option("--db", db, "catalogue file or postgresql:// URI")
      ->capture_default_str();
  importCommand->add_option("paths", paths, "audio files or folders")->required();
  importCommand->add_flag("--tags-from-file-name", tagsFromFileName,
                          "take artist and title from \"Artist - Title.ext\"");
  importCommand->add_option("--threads", threads, "decoding threads (default: cores)");
  importCommand->add_option("--index-dir", indexDir,
                            "index segments folder (default: beside a catalogue file)");
  importCommand
      ->add_option(
          "--key-steps", keySteps,
          "frame steps per index key: 2 finds more in noise, 3 stays fast beyond 10,000 tracks")
      ->capture_default_str();

  CLI::App* reindexCommand =
      app.add_subcommand("reindex", "rebuild every index segment from the catalogue");
  reindexCommand->add_option("--db", db, "catalogue file or postgresql:// URI")
      ->capture_default_str();
  reindexCommand->add_option("--index-dir", indexDir,
                             "index segments folder (default: beside a catalogue file)");
  reindexCommand
      ->add_option(
          "--key-steps", keySteps,
          "frame steps per index key: 2 finds more in noise, 3 stays fast beyond 10,000 tracks")
      ->capture_default_str();

  CLI::App* listCommand = app.add_subcommand("list", "list the catalogue's songs");
  listCommand->add_option("--db", db, "catalogue file or postgresql:// URI")->capture_default_str();
  CLI::App* statsCommand = app.add_subcommand("stats", "show the catalogue's size");
  statsCommand->add_option("--db", db, "catalogue file or postgresql:// URI")
      ->capture_default_str();

  CLI11_PARSE(app, argc, argv);
  try {
    if (*serveCommand) return Serve(serve);
    if (*redirectCommand) return Redirect(redirect);
    if (*importCommand) return Import(db, indexDir, keySteps, paths, tagsFromFileName, threads);
    if (*reindexCommand) return Reindex(db, indexDir, keySteps);
    if (*listCommand) return List(db);
    if (*statsCommand) return Stats(db);
  } catch (const std::exception& error) {
    std::cerr << "klyra-server: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
