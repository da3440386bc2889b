// klyra-server: serve the identification service and redirector (or the
// redirector alone in front of several servers), import audio into the
// catalogue, and show and manage the catalogue.
#include <malloc.h>
#include <netdb.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include "net/address_text.h"
#include "server/catalogue/catalogue_follower.h"
#include "server/catalogue/catalogue_store.h"
#include "server/catalogue/resident_catalogue.h"
#include "server/cluster/cluster_peers.h"
#include "server/cluster/cluster_secret.h"
#include "server/cluster/internal_endpoint.h"
#include "server/cluster/node_health.h"
#include "server/cluster/redirector.h"
#include "server/cluster/shard_fan_out.h"
#include "server/cluster/shard_set.h"
#include "server/cluster/sharded_search.h"
#include "server/http/http_server.h"
#include "server/import/audio_file.h"
#include "server/import/catalogue_commands.h"
#include "server/import/catalogue_importer.h"
#include "server/match/matcher.h"
#include "server/ops/node_stats.h"
#include "server/ops/recent_identifications.h"
#include "server/ops/request_log.h"
#include "server/ops/server_metrics.h"
#include "server/ops/status_endpoints.h"
#include "server/service/identification_service.h"
#include "server/service/service_answer.h"

namespace {

using namespace klyra::server;

constexpr const char* kDefaultDb = "klyra-catalogue.db";
constexpr const char* kDefaultListen = "127.0.0.1:8090";

constexpr uint16_t kDefaultPort = 8090;
constexpr int kUsageExit = 2;
// The answer of the service while the index loads.
const std::string kLoadingReason = std::string(kLoadingIndex) + "; ask again shortly";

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

// The index directory: --index-dir, else beside a catalogue file (one per
// set of shards: a node's segments hold only its shards' recordings); a
// PostgreSQL catalogue's nodes keep their index in memory unless told.
std::string IndexDirectory(const std::string& db, const std::string& option,
                           const ShardSet& shards = ShardSet()) {
  if (!option.empty()) return option == "none" ? std::string() : option;
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) return "";
  if (shards.Whole()) return db + ".index";
  std::string suffix;
  for (const uint32_t shard : shards.Served())
    suffix += "-" + std::to_string(shard) + "of" + std::to_string(shards.Count());
  return db + ".index" + suffix;
}

// host:port, an IPv6 host in brackets.
std::string Shown(const std::string& host, uint16_t port) {
  return klyra::HostPortText({host, port, host.find(':') != std::string::npos});
}

// How serve and redirect log: --log-level, --log-format, --quiet.
struct LogOptions {
  std::string level = "info";
  std::string format = "text";
  bool quiet = false;

  void AddTo(CLI::App& command) {
    command.add_option("--log-level", level, "error, warn, info (a line per request) or debug")
        ->check(CLI::IsMember({"error", "warn", "info", "debug"}))
        ->capture_default_str();
    command.add_option("--log-format", format, "text, or json: one JSON object per line")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();
    command.add_flag("--quiet", quiet, "no line per request (--log-level warn)");
  }
  RequestLog MakeLog() const {
    const LogLevel chosen = ParseLogLevel(level).value_or(LogLevel::kInfo);
    return RequestLog(quiet && chosen > LogLevel::kWarn ? LogLevel::kWarn : chosen,
                      ParseLogFormat(format).value_or(LogFormat::kText), std::cout);
  }
};

struct ServeOptions {
  std::string db = kDefaultDb;
  std::string dbPasswordFile;
  std::string indexDir;
  uint64_t flushRows = MatcherSettings{}.freshRows;
  std::string listen = kDefaultListen;
  std::string advertise;
  std::vector<std::string> redirectTo;
  unsigned threads = 0;
  unsigned syncMs = 250;
  unsigned healthMs = 500;
  LogOptions log;
  bool create = false;
  // Client ids the catalogue does not list may upload: only when asked for,
  // whatever the listen address (a loopback one is where a server sits behind
  // a local reverse proxy).
  bool openUploads = false;
  unsigned uploadsPerMinute = 60;
  double maxQuerySeconds = 120.0;
  double maxUploadSeconds = 7200.0;
  unsigned maxInFlightMiB = 64;
  std::vector<std::string> shards;
  std::vector<std::string> peers;
  std::string clusterSecretFile;
  unsigned shardDeadlineMs = 800;
};

// The PostgreSQL password from a file (its first line) for libpq, which
// reads PGPASSWORD, so that it is neither on the command line nor in a log.
void UsePasswordFile(const std::string& path) {
  std::ifstream file(path);
  std::string password;
  if (!file || !std::getline(file, password)) {
    throw std::runtime_error("cannot read the password file " + path);
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  setenv("PGPASSWORD", password.c_str(), 1);
}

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

void WaitForStop(const sigset_t& signals, RequestLog& log) {
  int received = 0;
  sigwait(&signals, &received);
  log.Log(LogLevel::kInfo, "stopping on signal " + std::to_string(received));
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

Balancer MakeBalancer(const std::vector<HostPort>& targets, unsigned healthMs, RequestLog& log) {
  Balancer balancer;
  Redirector::Usable usable;
  if (healthMs > 0) {
    HealthSettings settings;
    settings.interval = std::chrono::milliseconds(healthMs);
    balancer.health = std::make_unique<NodeHealth>(targets, settings, log.Sink(LogLevel::kInfo));
    usable = [health = balancer.health.get()](size_t index) { return health->Healthy(index); };
  }
  balancer.redirector = std::make_unique<Redirector>(targets, usable);
  return balancer;
}

// The servers a balancer hands out and whether each passed its last check.
std::vector<NodeStatus> NodesOf(const Balancer& balancer, const std::vector<HostPort>& targets) {
  std::vector<NodeStatus> nodes;
  for (size_t i = 0; i < targets.size(); ++i) {
    nodes.push_back(NodeStatus{Shown(targets[i].host, targets[i].port),
                               !balancer.health || balancer.health->Healthy(i)});
  }
  return nodes;
}

// Every answered request counted, kept when an identification, and logged.
std::function<void(const ExchangeRecord&)> Observer(ServerMetrics& metrics,
                                                    RecentIdentifications& recent,
                                                    RequestLog& log) {
  return [&metrics, &recent, &log](const ExchangeRecord& record) {
    metrics.Count(record);
    recent.Add(record);
    log.Request(record);
  };
}

std::vector<HostPort> HostPorts(const std::vector<std::string>& texts) {
  std::vector<HostPort> addresses;
  for (const std::string& text : texts) addresses.push_back(RequireHostPort(text));
  return addresses;
}

// The --peer entries but this node's own (the same list may be given to
// every node): an entry at the listen or advertised address.
std::vector<Peer> OtherPeers(const std::vector<std::string>& texts, const HostPort& listen,
                             const std::string& advertise) {
  std::vector<HostPort> self;
  if (listen.port != 0) self.push_back(listen);
  if (!advertise.empty()) self.push_back(RequireHostPort(advertise));
  std::vector<Peer> peers;
  for (const std::string& text : texts) {
    const Peer peer = ParsePeer(text, kDefaultPort);
    const bool own = std::any_of(self.begin(), self.end(), [&](const HostPort& address) {
      return address.port == peer.address.port &&
             (address.host == peer.address.host || address.host == NumericHost(peer.address.host));
    });
    if (!own) peers.push_back(peer);
  }
  return peers;
}

ClusterView ClusterViewOf(const ShardSet& shards, const ClusterPeers& peers,
                          const ShardFanOut& fanOut, size_t held) {
  ClusterView view;
  view.shards = shards.Text();
  view.shardCount = shards.Count();
  view.served.assign(shards.Served().begin(), shards.Served().end());
  view.heldRecordings = held;
  for (size_t i = 0; i < peers.Size(); ++i) {
    view.peers.push_back(ClusterPeerView{PeerText(peers.At(i)), peers.Ready(i)});
  }
  for (uint32_t shard = 0; shard < shards.Count(); ++shard) view.gaps.push_back(fanOut.Gaps(shard));
  view.failovers = fanOut.Failovers();
  return view;
}

int Serve(const ServeOptions& options) {
  const sigset_t signals = BlockStopSignals();
  const HostPort address = RequireListenAddress(options.listen);
  RequestLog log = options.log.MakeLog();
  if (!options.dbPasswordFile.empty()) UsePasswordFile(options.dbPasswordFile);
  if (ShownLocation(options.db) != options.db) {
    log.Log(LogLevel::kWarn,
            "the password in --db shows in the process list: use PGPASSWORD, PGPASSFILE or "
            "--db-password-file");
  }
  std::unique_ptr<CatalogueStore> store =
      OpenCatalogueStore(options.db, options.create ? OpenMode::kCreate : OpenMode::kExisting);
  ResidentCatalogue catalogue(*store);
  UploadRules rules;
  rules.openUploads = options.openUploads;
  rules.uploadsPerMinute = options.uploadsPerMinute;

  // The shards served here and the other nodes of the cluster.
  std::vector<ShardId> shardIds;
  for (const std::string& text : options.shards) shardIds.push_back(ParseShardId(text));
  const ShardSet shards = shardIds.empty() ? ShardSet() : ShardSet(shardIds);
  const std::vector<Peer> peerList = OtherPeers(options.peers, address, options.advertise);
  const std::optional<ClusterSecret> secret = ClusterSecret::Load(options.clusterSecretFile);
  const bool clustered = !shards.Whole() || !peerList.empty();
  if (clustered && !secret) {
    throw std::runtime_error(
        std::string("a node with shards or peers needs the cluster's secret: ") +
        "--cluster-secret-file or " + ClusterSecret::kEnvironmentVariable);
  }
  for (uint32_t shard = 0; shard < shards.Count(); ++shard) {
    if (!shards.Serves(shard) &&
        std::none_of(peerList.begin(), peerList.end(),
                     [&](const Peer& peer) { return peer.shard.index == shard; })) {
      log.Log(LogLevel::kWarn, "no node serves shard " + ShardText({shard, shards.Count()}) +
                                   ": answers will lack its songs");
    }
  }
  std::unique_ptr<ClusterPeers> peers;
  std::unique_ptr<ShardFanOut> fanOut;
  if (clustered) {
    peers = std::make_unique<ClusterPeers>(
        peerList, shards.Count(), std::chrono::milliseconds(std::max(options.healthMs, 50u)),
        log.Sink(LogLevel::kInfo));
    FanOutSettings fanOutSettings;
    fanOutSettings.deadline = std::chrono::milliseconds(options.shardDeadlineMs);
    fanOutSettings.concurrentQueries = WorkerThreads(options.threads);
    fanOut = std::make_unique<ShardFanOut>(shards.Count(), *peers, *secret, fanOutSettings,
                                           log.Sink(LogLevel::kWarn));
  }

  MatcherSettings settings;
  settings.freshRows = options.flushRows;
  settings.holds = shards.Text();
  const std::string indexDir = IndexDirectory(options.db, options.indexDir, shards);
  std::unique_ptr<Matcher> opened;
  try {
    opened = std::make_unique<Matcher>(settings, indexDir, log.Sink(LogLevel::kInfo));
  } catch (const SegmentError& error) {
    // Another node on this machine holds the directory: this one keeps its
    // index in memory.
    log.Log(LogLevel::kWarn, std::string(error.what()) + "; this node keeps its index in memory");
    opened = std::make_unique<Matcher>(settings, "", log.Sink(LogLevel::kInfo));
  }
  Matcher& matcher = *opened;
  CatalogueFollower::Holds holds;
  if (!shards.Whole()) {
    holds = [&shards](const RecordingFingerprints& recording) {
      return shards.OwnsSong(recording.songId);
    };
  }
  CatalogueFollower follower(catalogue, matcher, log.Sink(LogLevel::kInfo), holds);
  // An upload is searchable on its shard before its answer: this node adds
  // it when it serves the shard, and the shard's other nodes load it when
  // told. With polling, this node's own uploads go through the follower,
  // which then skips them when a poll meets them.
  const auto index = [&](const RecordingFingerprints& recording) {
    const uint32_t owner = ShardOfSong(recording.songId, shards.Count());
    if (shards.Serves(owner)) {
      if (options.syncMs > 0 || clustered) {
        follower.Index(recording);
      } else {
        matcher.Add(recording);
      }
    }
    if (!fanOut) return;
    const size_t told = fanOut->Announce(owner, recording.recordingId);
    if (!shards.Serves(owner) && told == 0) {
      log.Log(LogLevel::kWarn, "no node of shard " + ShardText({owner, shards.Count()}) +
                                   " confirmed recording " + std::to_string(recording.recordingId) +
                                   "; it is searchable once they load it");
    }
  };
  ServiceLimits serviceLimits;
  serviceLimits.queryFrames = static_cast<size_t>(options.maxQuerySeconds * 1000.0 / kFrameMs);
  serviceLimits.uploadFrames = static_cast<size_t>(options.maxUploadSeconds * 1000.0 / kFrameMs);
  const ShardedSearch search(matcher, shards, fanOut.get());
  IdentificationService service(catalogue, search, index, log.Sink(LogLevel::kDebug), rules,
                                serviceLimits);

  // The front answers from the start, the operators' pages included; the
  // service only once the index is loaded.
  std::atomic<bool> loaded{false};
  ServerMetrics metrics;
  RecentIdentifications recent;
  // The redirector is made once the port is known (--listen may give port 0);
  // no request is served before Start.
  Balancer balancer;
  std::vector<HostPort> targets = HostPorts(options.redirectTo);
  StatusSources sources;
  sources.catalogue = &catalogue;
  sources.matcher = &matcher;
  sources.loaded = [&loaded] { return loaded.load(); };
  if (!targets.empty()) {
    sources.nodes = [&balancer, &targets] { return NodesOf(balancer, targets); };
  }
  if (clustered) {
    sources.cluster = [&] { return ClusterViewOf(shards, *peers, *fanOut, follower.Held()); };
  }
  const StatusEndpoints status(sources, metrics, recent);
  const InternalEndpoint internal(
      matcher, peers.get(), secret ? &*secret : nullptr, [&loaded] { return loaded.load(); },
      [&follower](int64_t recordingId) {
        try {
          return follower.CatchUpThrough(recordingId);
        } catch (const StoreError&) {
          return false;
        }
      });
  HttpHandlers handlers;
  handlers.identify = [&](std::string body, ExchangeRecord& record) {
    if (!loaded.load()) return service.NotReadyAnswer(std::move(body), record, kLoadingReason);
    return service.AnswerForm(std::move(body), record);
  };
  handlers.redirect = [&](const std::string& clientId) {
    return balancer.redirector->AnswerBody(clientId);
  };
  handlers.page = [&status](const std::string& target) { return status.Page(target); };
  handlers.internal = [&internal](InternalRequest request, ExchangeRecord& record) {
    return internal.Answer(request, record);
  };
  handlers.answered = Observer(metrics, recent, log);
  // Lines about the server itself (such as running out of descriptors) are
  // written also when quiet.
  handlers.log = log.Sink(LogLevel::kWarn);
  HttpLimits limits;
  limits.bodyBytes = serviceLimits.BodyBytes();
  limits.inFlightBytes = std::max(size_t{options.maxInFlightMiB} << 20, limits.bodyBytes);
  // Buffers of a request body's size get mappings of their own, returned to
  // the system when freed. Without a fixed threshold glibc raises it past
  // the first large buffer freed, and later bodies stay resident in the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  HttpServer server(address.host, address.port, handlers, limits);

  // Only this server when there are no others: nothing to check.
  const std::vector<HostPort> handedOut =
      !targets.empty()
          ? targets
          : std::vector<HostPort>{options.advertise.empty() ? HostPort{address.host, server.Port()}
                                                            : RequireHostPort(options.advertise)};
  balancer = MakeBalancer(handedOut, targets.empty() ? 0 : options.healthMs, log);

  server.Start(static_cast<int>(WorkerThreads(options.threads)));
  const auto opening = std::chrono::steady_clock::now();
  const size_t loadedRecordings = follower.CatchUpInBulk();
  loaded = true;
  const double startSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
  // Recordings that other nodes store reach this node's matcher by polling.
  if (options.syncMs > 0) follower.Start(std::chrono::milliseconds(options.syncMs));
  char figures[200];
  std::snprintf(figures, sizeof figures,
                "%zu fingerprint arrays (%zu recordings indexed now; %zu index entries in %zu "
                "segments, %zu MiB) in %.2f s",
                matcher.Arrays(), loadedRecordings, matcher.IndexEntries(), matcher.Segments(),
                matcher.IndexBytes() >> 20, startSeconds);
  log.Announce(std::string(figures) +
               (shards.Whole() ? std::string() : " of shards " + shards.Text()) + " from " +
               ShownLocation(options.db) + ", listening on " + Shown(address.host, server.Port()) +
               ", redirecting to " + Shown(handedOut[0].host, handedOut[0].port));
  log.Log(LogLevel::kInfo, std::string("uploads from client ids the catalogue does not list: ") +
                               (rules.openUploads ? "accepted" : "refused") + "; at most " +
                               std::to_string(rules.uploadsPerMinute) +
                               " per client id and minute (0: no bound)");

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
  LogOptions log;
};

// The redirector alone, without a catalogue: the front of several nodes.
int Redirect(const RedirectOptions& options) {
  const sigset_t signals = BlockStopSignals();
  const HostPort address = RequireListenAddress(options.listen);
  RequestLog log = options.log.MakeLog();
  const std::vector<HostPort> nodes = HostPorts(options.nodes);
  const Balancer balancer = MakeBalancer(nodes, options.healthMs, log);
  ServerMetrics metrics;
  RecentIdentifications recent(0);
  StatusSources sources;
  sources.nodes = [&balancer, &nodes] { return NodesOf(balancer, nodes); };
  const StatusEndpoints status(sources, metrics, recent);

  HttpHandlers handlers;
  handlers.identify = [](const std::string&, ExchangeRecord& record) {
    record.outcome = Outcome::kBadRequest;
    return ErrorAnswer(ServiceCode::kBadRequest,
                       "this is a redirector: ask it for a server, then POST to that server");
  };
  handlers.redirect = [&](const std::string& clientId) {
    return balancer.redirector->AnswerBody(clientId);
  };
  handlers.page = [&status](const std::string& target) { return status.Page(target); };
  handlers.answered = Observer(metrics, recent, log);
  handlers.log = log.Sink(LogLevel::kWarn);
  HttpServer server(address.host, address.port, handlers);
  server.Start(static_cast<int>(WorkerThreads(options.threads)));
  log.Announce("redirector listening on " + Shown(address.host, server.Port()) + " for " +
               std::to_string(nodes.size()) + " servers");

  WaitForStop(signals, log);
  server.Stop();
  return 0;
}

// Writes every catalogue recording not yet in the index directory into new
// segments (all of them after clear). A running server holds the directory
// and indexes new recordings itself: then nothing is done here.
void IndexCatalogue(CatalogueStore& store, const std::string& indexDir, bool clear) {
  if (indexDir.empty()) return;
  const auto started = std::chrono::steady_clock::now();
  std::unique_ptr<Matcher> matcher;
  try {
    matcher = std::make_unique<Matcher>(MatcherSettings{}, indexDir, [](const std::string& line) {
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

int Import(const std::string& db, const std::string& indexDir,
           const std::vector<std::string>& paths, const ImportOptions& options) {
  const std::vector<std::string> files = AudioFilesIn(paths);
  std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db, OpenMode::kCreate);
  const ImportReport report = ImportFiles(*store, files, options, std::cerr);
  std::printf(
      "imported %zu tracks (%.0f s of audio) in %.1f s, %zu already in the catalogue, %zu "
      "failed\n",
      report.imported, report.audioSeconds, report.seconds, report.skipped, report.failed);
  IndexCatalogue(*store, IndexDirectory(db, indexDir), false);
  return report.failed == 0 ? 0 : 1;
}

int Reindex(const std::string& db, const std::string& indexDir) {
  const std::string directory = IndexDirectory(db, indexDir);
  if (directory.empty()) throw std::runtime_error("no index directory: give --index-dir");
  std::unique_ptr<CatalogueStore> store = OpenCatalogueStore(db, OpenMode::kExisting);
  IndexCatalogue(*store, directory, true);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"klyra-server: reference identification service, redirector and catalogue",
               "klyra-server"};
  app.set_version_flag("--version", "klyra-server " KLYRA_VERSION);
  app.require_subcommand(1);
  // Options of every command from a file: TOML or INI, a section per
  // command ([serve], [redirect]) holding name = value lines; the command
  // line wins.
  app.set_config("--config", "", "read the commands' options from this TOML or INI file");
  const CLI::Validator listenAddress = AddressCheck(klyra::PortZero::kAllowed);
  const CLI::Validator serverAddress = AddressCheck(klyra::PortZero::kRefused);

  ServeOptions serve;
  CLI::App* serveCommand = app.add_subcommand("serve", "serve POST /klyra and the redirector");
  serveCommand
      ->add_option("--db", serve.db, "catalogue file or postgresql:// URI (shared by nodes)")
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
      ->add_option("--db-password-file", serve.dbPasswordFile,
                   "the PostgreSQL password: the first line of this file (or PGPASSWORD, "
                   "PGPASSFILE)")
      ->check(CLI::ExistingFile);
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
  serve.log.AddTo(*serveCommand);
  serveCommand
      ->add_option("--shard", serve.shards,
                   "serve only shard K of N, the songs whose id mod N is K (repeatable, one N; "
                   "default: the whole catalogue)")
      ->check(CLI::Validator(
          [](std::string& text) {
            try {
              ParseShardId(text);
              return std::string();
            } catch (const ShardTextError& error) {
              return std::string(error.what());
            }
          },
          ""))
      ->type_name("K/N")
      ->allow_extra_args(false);
  serveCommand
      ->add_option("--peer", serve.peers,
                   "another node of the cluster: it serves shard K of N at HOST:PORT "
                   "(repeatable; this node's own entry is skipped)")
      ->check(CLI::Validator(
          [](std::string& text) {
            try {
              ParsePeer(text, kDefaultPort);
              return std::string();
            } catch (const std::invalid_argument& error) {
              return std::string(error.what());
            }
          },
          ""))
      ->type_name("K/N@HOST[:PORT]")
      ->allow_extra_args(false);
  serveCommand
      ->add_option("--cluster-secret-file", serve.clusterSecretFile,
                   std::string("the secret the cluster's nodes share: the first line of this file "
                               "(or ") +
                       ClusterSecret::kEnvironmentVariable + ")")
      ->check(CLI::ExistingFile);
  serveCommand
      ->add_option("--shard-deadline-ms", serve.shardDeadlineMs,
                   "wait this long for a shard's node, then ask its next node")
      ->check(CLI::Range(10u, 60000u))
      ->capture_default_str();
  serveCommand
      ->add_option("--max-query-seconds", serve.maxQuerySeconds,
                   "longest identify or verify fingerprint searched, in seconds of audio")
      ->check(CLI::Range(1.0, 3600.0))
      ->capture_default_str();
  serveCommand
      ->add_option("--max-upload-seconds", serve.maxUploadSeconds,
                   "longest upload fingerprint taken, in seconds of audio (sets the body bound)")
      ->check(CLI::Range(1.0, 86400.0))
      ->capture_default_str();
  serveCommand
      ->add_option("--max-inflight-mib", serve.maxInFlightMiB,
                   "request bodies held at once, in MiB (at least one largest body)")
      ->check(CLI::Range(1u, 65536u))
      ->capture_default_str();
  serveCommand->add_flag("--create", serve.create, "create the catalogue file when it is missing");
  serveCommand->add_flag("--open-uploads,!--no-open-uploads", serve.openUploads,
                         "accept uploads from client ids the catalogue does not list (default: "
                         "refused, whatever the listen address)");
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
  redirect.log.AddTo(*redirectCommand);

  std::string db = kDefaultDb;
  const auto addDb = [&db](CLI::App* command) {
    command->add_option("--db", db, "catalogue file or postgresql:// URI")->capture_default_str();
  };
  std::string indexDir;
  const auto addIndexDir = [&indexDir](CLI::App* command) {
    command->add_option("--index-dir", indexDir,
                        "index segments folder (default: beside a catalogue file)");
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
  addIndexDir(importCommand);
  CLI::App* reindexCommand =
      app.add_subcommand("reindex", "rebuild every index segment from the catalogue");
  addDb(reindexCommand);
  addIndexDir(reindexCommand);

  bool json = false;
  CLI::App* listCommand = app.add_subcommand("list", "list the catalogue's songs");
  addDb(listCommand);
  listCommand->add_flag("--json", json, "one JSON array of songs");
  CLI::App* statsCommand =
      app.add_subcommand("stats", "show the catalogue's size, or a running node's shards");
  addDb(statsCommand);
  statsCommand->add_flag("--json", json, "one JSON object");
  std::string statsNode;
  statsCommand
      ->add_option("--node", statsNode,
                   "HOST[:PORT] of a running node: its readiness, shards and peers instead")
      ->check(serverAddress);

  std::string clientId;
  bool mayUpload = false;
  CLI::App* clientsCommand = app.add_subcommand("clients", "the client ids' upload rights");
  clientsCommand->require_subcommand(1);
  CLI::App* clientsAdd =
      clientsCommand->add_subcommand("add", "list a client id, allowed to upload or not");
  addDb(clientsAdd);
  clientsAdd->add_option("ID", clientId,
                         "client id (none with --upload: a new random one, shown only once)");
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
  try {
    if (*serveCommand) return Serve(serve);
    if (*redirectCommand) return Redirect(redirect);
    if (*importCommand) return Import(db, indexDir, paths, import);
    if (*reindexCommand) return Reindex(db, indexDir);
    if (*listCommand) return ListSongsCommand(db, json, std::cout);
    if (*statsCommand && !statsNode.empty()) {
      return NodeStatsCommand(RequireHostPort(statsNode), json, std::cout);
    }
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
