// klyra-server: serve the identification service and redirector (or the
// redirector alone in front of several servers), import audio into the
// catalogue, and show and manage the catalogue.
#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>

#include <CLI/CLI.hpp>
#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "net/address_text.h"
#include "server/audio_file.h"
#include "server/catalogue/catalogue_follower.h"
#include "server/catalogue/catalogue_store.h"
#include "server/catalogue_commands.h"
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

constexpr uint16_t kDefaultPort = 8090;
constexpr int kUsageExit = 2;

// HOST[:PORT] options (the port 8090 when none is written), checked while
// parsing so that a bad address is a usage error.
CLI::Validator AddressCheck(klyra::PortZero zero) {
  return CLI::Validator(
      [zero](std::string& text) {
        try {
          klyra::ParseHostPort(text, kDefaultPort, zero);
          return std::string();
        } catch (const klyra::AddressTextError& error) {
          return std::string(error.what());
        }
      },
      "");
}

HostPort RequireHostPort(const std::string& text) {
  const klyra::HostAndPort address = klyra::ParseHostPort(text, kDefaultPort);
  return HostPort{address.host, address.port};
}

// The listener needs an IP address: a host name is resolved here, IPv4
// first (the SDK's clients connect over IPv4 only).
std::string NumericHost(const std::string& host) {
  for (const int family : {AF_INET, AF_INET6}) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) continue;
    char text[NI_MAXHOST];
    const int named = getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0,
                                  NI_NUMERICHOST);
    freeaddrinfo(found);
    if (named == 0) return text;
  }
  throw std::runtime_error("cannot listen on " + host + ": the name does not resolve");
}

// --listen: HOST:PORT, where port 0 asks for any free port.
HostPort RequireListenAddress(const std::string& text) {
  const klyra::HostAndPort address =
      klyra::ParseHostPort(text, kDefaultPort, klyra::PortZero::kAllowed);
  return HostPort{NumericHost(address.host), address.port};
}

// host:port, an IPv6 host in brackets.
std::string Shown(const std::string& host, uint16_t port) {
  return klyra::HostPortText({host, port, host.find(':') != std::string::npos});
}

struct ServeOptions {
  std::string db = kDefaultDb;
  std::string listen = kDefaultListen;
  std::string advertise;
  std::vector<std::string> redirectTo;
  unsigned threads = 0;
  unsigned syncMs = 250;
  unsigned healthMs = 500;
  bool quiet = false;
  bool create = false;
  // Unset: open on a loopback listen address only.
  std::optional<bool> openUploads;
  unsigned uploadsPerMinute = 60;
};

// Whether the numeric host names this machine only: uploads are then open
// by default.
bool IsLoopback(const std::string& host) {
  boost::system::error_code error;
  const boost::asio::ip::address address = boost::asio::ip::make_address(host, error);
  return !error && address.is_loopback();
}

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
  std::unique_ptr<CatalogueStore> store =
      OpenCatalogueStore(options.db, options.create ? OpenMode::kCreate : OpenMode::kExisting);
  UploadRules rules;
  rules.openUploads = options.openUploads.value_or(IsLoopback(address.host));
  rules.uploadsPerMinute = options.uploadsPerMinute;
  Matcher matcher;
  CatalogueFollower follower(*store, matcher, log.Sink());
  const size_t loaded = follower.CatchUp();
  // With polling, this node's own uploads go through the follower, which
  // then skips them when a poll meets them.
  IdentificationService::Indexer index;
  if (options.syncMs > 0) {
    index = [&follower](const RecordingFingerprints& recording) { follower.Index(recording); };
  }
  IdentificationService service(*store, matcher, log.Sink(), index, rules);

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
  std::cout << "klyra-server: " << loaded << " recordings (" << matcher.IndexEntries()
            << " index entries) from " << ShownLocation(options.db) << ", listening on "
            << Shown(address.host, server.Port()) << ", redirecting to "
            << Shown(targets[0].host, targets[0].port) << std::endl;
  log(std::string("uploads from client ids the catalogue does not list: ") +
      (rules.openUploads ? "accepted" : "refused") + "; at most " +
      std::to_string(rules.uploadsPerMinute) + " per client id and minute (0: no bound)");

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
  std::cout << "klyra-server: redirector listening on " << Shown(address.host, server.Port())
            << " for " << nodes.size() << " servers" << std::endl;

  WaitForStop(signals, log);
  server.Stop();
  return 0;
}

int Import(const std::string& db, const std::vector<std::string>& paths,
           const ImportOptions& options) {
  const std::vector<std::string> files = AudioFilesIn(paths);
  std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db, OpenMode::kCreate);
  const ImportReport report = ImportFiles(*store, files, options, std::cerr);
  std::printf(
      "imported %zu tracks (%.0f s of audio) in %.1f s, %zu already in the catalogue, %zu "
      "failed\n",
      report.imported, report.audioSeconds, report.seconds, report.skipped, report.failed);
  return report.failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"klyra-server: reference identification service, redirector and catalogue",
               "klyra-server"};
  app.set_version_flag("--version", "klyra-server " KLYRA_VERSION);
  app.require_subcommand(1);
  const CLI::Validator listenAddress = AddressCheck(klyra::PortZero::kAllowed);
  const CLI::Validator serverAddress = AddressCheck(klyra::PortZero::kRefused);

  ServeOptions serve;
  CLI::App* serveCommand = app.add_subcommand("serve", "serve POST /klyra and the redirector");
  serveCommand
      ->add_option("--db", serve.db, "catalogue file or postgresql:// URI (shared by nodes)")
      ->capture_default_str();
  serveCommand
      ->add_option("--listen", serve.listen,
                   "HOST[:PORT] to listen on: an address, a host name or [IPv6] (port 0: any)")
      ->check(listenAddress)
      ->capture_default_str();
  serveCommand
      ->add_option("--advertise", serve.advertise,
                   "HOST[:PORT] the redirector names (default: the listen address)")
      ->check(serverAddress);
  serveCommand
      ->add_option("--redirect-to", serve.redirectTo,
                   "servers the redirector names, spread by client id (repeatable)")
      ->check(serverAddress)
      ->type_name("HOST[:PORT]")
      ->allow_extra_args(false);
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
  serveCommand->add_flag("--create", serve.create, "create the catalogue file when it is missing");
  bool openUploads = false;
  CLI::Option* openUploadsOption = serveCommand->add_flag(
      "--open-uploads,!--no-open-uploads", openUploads,
      "accept uploads from client ids the catalogue does not list (default: only when "
      "listening on a loopback address)");
  serveCommand
      ->add_option("--uploads-per-minute", serve.uploadsPerMinute,
                   "uploads one client id may make per minute (0: no bound)")
      ->capture_default_str();

  RedirectOptions redirect;
  CLI::App* redirectCommand =
      app.add_subcommand("redirect", "serve only the redirector, in front of several servers");
  redirectCommand
      ->add_option("--listen", redirect.listen,
                   "HOST[:PORT] to listen on: an address, a host name or [IPv6] (port 0: any)")
      ->check(listenAddress)
      ->capture_default_str();
  redirectCommand->add_option("--node", redirect.nodes, "a server to hand out (repeatable)")
      ->check(serverAddress)
      ->type_name("HOST[:PORT]")
      ->allow_extra_args(false)
      ->required();
  redirectCommand
      ->add_option("--health-ms", redirect.healthMs,
                   "health-check every server this often, in ms (0: never)")
      ->capture_default_str();
  redirectCommand->add_option("--threads", redirect.threads, "worker threads")
      ->capture_default_str();
  redirectCommand->add_flag("--quiet", redirect.quiet, "no line per health change");

  std::string db = kDefaultDb;
  const auto addDb = [&db](CLI::App* command) {
    command->add_option("--db", db, "catalogue file or postgresql:// URI")->capture_default_str();
  };
  std::vector<std::string> paths;
  ImportOptions import;
  CLI::App* importCommand = app.add_subcommand("import", "add audio files to the catalogue");
  addDb(importCommand);
  importCommand->add_option("paths", paths, "audio files or folders")->required();
  importCommand->add_flag("--tags-from-file-name", import.tagsFromFileName,
                          "take artist and title from \"Artist - Title.ext\"");
  importCommand->add_option("--threads", import.threads, "decoding threads (default: cores)");
  importCommand->add_flag("--force", import.force,
                          "add files whose content the catalogue holds already");

  bool json = false;
  CLI::App* listCommand = app.add_subcommand("list", "list the catalogue's songs");
  addDb(listCommand);
  listCommand->add_flag("--json", json, "one JSON array of songs");
  CLI::App* statsCommand = app.add_subcommand("stats", "show the catalogue's size");
  addDb(statsCommand);
  statsCommand->add_flag("--json", json, "one JSON object");

  std::string clientId;
  bool mayUpload = false;
  CLI::App* clientsCommand = app.add_subcommand("clients", "the client ids' upload rights");
  clientsCommand->require_subcommand(1);
  CLI::App* clientsAdd =
      clientsCommand->add_subcommand("add", "list a client id, allowed to upload or not");
  addDb(clientsAdd);
  clientsAdd->add_option("ID", clientId, "client id")->required();
  clientsAdd->add_flag("--upload", mayUpload, "the client id may upload");
  CLI::App* clientsList = clientsCommand->add_subcommand("list", "show the listed client ids");
  addDb(clientsList);
  CLI::App* clientsRemove = clientsCommand->add_subcommand(
      "remove", "unlist a client id: it then follows --open-uploads");
  addDb(clientsRemove);
  clientsRemove->add_option("ID", clientId, "client id")->required();

  std::string songId;
  CLI::App* removeCommand =
      app.add_subcommand("remove", "remove a song with its recordings and album places");
  addDb(removeCommand);
  removeCommand->add_option("SONGID", songId, "song number")->required();
  std::optional<std::string> title;
  std::optional<std::string> artist;
  CLI::App* retagCommand = app.add_subcommand("retag", "change a song's title or artist");
  addDb(retagCommand);
  retagCommand->add_option("SONGID", songId, "song number")->required();
  retagCommand->add_option("--title", title, "new title");
  retagCommand->add_option("--artist", artist, "new artist");

  std::string file;
  CLI::App* exportCommand =
      app.add_subcommand("export", "write the whole catalogue to a portable dump (JSON lines)");
  addDb(exportCommand);
  exportCommand->add_option("FILE", file, "dump to write")->required();
  CLI::App* importDumpCommand =
      app.add_subcommand("import-catalogue", "fill an empty catalogue from a dump, song ids kept");
  addDb(importDumpCommand);
  importDumpCommand->add_option("FILE", file, "dump to read")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "klyra-server: " << e.what()
              << "\nUsage: klyra-server SUBCOMMAND [OPTIONS]; run 'klyra-server --help'"
              << std::endl;
    return kUsageExit;
  }
  if (openUploadsOption->count() > 0) serve.openUploads = openUploads;
  try {
    if (*serveCommand) return Serve(serve);
    if (*redirectCommand) return Redirect(redirect);
    if (*importCommand) return Import(db, paths, import);
    if (*listCommand) return ListSongsCommand(db, json, std::cout);
    if (*statsCommand) return StatsCommand(db, json, std::cout);
    if (*clientsAdd) return AddClientCommand(db, clientId, mayUpload, std::cout);
    if (*clientsList) return ListClientsCommand(db, std::cout);
    if (*clientsRemove) return RemoveClientCommand(db, clientId, std::cout);
    if (*removeCommand) return RemoveSongCommand(db, songId, std::cout);
    if (*retagCommand) return RetagSongCommand(db, songId, title, artist, std::cout);
    if (*exportCommand) return ExportCommand(db, file, std::cout);
    if (*importDumpCommand) return ImportDumpCommand(db, file, std::cout);
  } catch (const std::exception& error) {
    std::cerr << "klyra-server: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
