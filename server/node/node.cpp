#include "server/node/node.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "server/catalogue/member_table.h"
#include "server/catalogue/postgres_listener.h"
#include "server/catalogue/resident_catalogue.h"
#include "server/cluster/cluster_membership.h"
#include "server/cluster/cluster_secret.h"
#include "server/cluster/internal_endpoint.h"
#include "server/cluster/request_signature.h"
#include "server/cluster/shard_fan_out.h"
#include "server/cluster/sharded_search.h"
#include "server/node/front_wiring.h"
#include "server/node/index_directory.h"
#include "server/node/node_error.h"
#include "server/ops/recent_identifications.h"
#include "server/ops/server_metrics.h"
#include "server/ops/status_endpoints.h"
#include "server/service/service_answer.h"

namespace klyra::server {

// Members in the order they are built; each refers only to those above it.
struct Node::Parts {
  Parts(const NodeOptions& chosen, RequestLog& requestLog) : options(chosen), log(requestLog) {}

  const NodeOptions options;
  RequestLog& log;
  ShardSet shards;
  std::optional<ClusterSecret> secret;
  bool clustered = false;
  // A sharded node on PostgreSQL without a peer list finds the others in
  // the catalogue's member table.
  bool members = false;
  std::unique_ptr<CatalogueStore> store;
  std::unique_ptr<ResidentCatalogue> catalogue;
  std::unique_ptr<RequestSignature> signature;
  std::unique_ptr<ClusterPeers> peers;
  std::unique_ptr<MemberTable> memberTable;
  // The PostgreSQL catalogue's notifications, which wake the follower.
  std::unique_ptr<PgListener> listener;
  std::unique_ptr<ShardFanOut> fanOut;
  std::unique_ptr<Matcher> matcher;
  std::unique_ptr<CatalogueFollower> follower;
  std::unique_ptr<ShardedSearch> search;
  UploadRules rules;
  std::unique_ptr<IdentificationService> service;
  // The front answers from the start, the operators' pages included; the
  // service only once the index is loaded.
  std::atomic<bool> loaded{false};
  ServerMetrics metrics;
  RecentIdentifications recent;
  // Made once the port is known (the listen port may be 0); no request is
  // served before the front starts.
  Balancer balancer;
  std::unique_ptr<StatusEndpoints> status;
  std::unique_ptr<InternalEndpoint> internal;
  std::unique_ptr<HttpServer> server;
  // Registered once the front listens, ready once the index is loaded.
  std::unique_ptr<ClusterMembership> membership;
  bool stopped = false;

  void OpenCluster();
  void OpenMembership();
  void OpenIndex();
  void OpenService();
  void OpenFront();
  void Load();
  // An upload is searchable on its shard before its answer.
  void IndexUpload(const RecordingFingerprints& recording);
};

namespace {

// The service's answer while the index loads.
const std::string kLoadingReason = std::string(kLoadingIndex) + "; ask again shortly";

ClusterView ClusterViewOf(const ShardSet& shards, const ClusterPeers& peers,
                          const ShardFanOut& fanOut, size_t held) {
  ClusterView view;
  view.shards = shards.Text();
  view.shardCount = shards.Count();
  view.served.assign(shards.Served().begin(), shards.Served().end());
  view.heldRecordings = held;
  for (const PeerState& peer : peers.All()) {
    view.peers.push_back(ClusterPeerView{PeerText(peer.peer), peer.ready});
  }
  for (uint32_t shard = 0; shard < shards.Count(); ++shard) view.gaps.push_back(fanOut.Gaps(shard));
  view.failovers = fanOut.Failovers();
  return view;
}

}  // namespace

HttpLimits NodeOptions::DefaultHttpLimits() {
  HttpLimits limits;
  limits.bodyBytes = 0;
  return limits;
}

// The shards served here and the other nodes of the cluster; a node that
// talks to others needs the cluster's secret.
void Node::Parts::OpenCluster() {
  shards = options.shards.empty() ? ShardSet() : ShardSet(options.shards);
  secret = ClusterSecret::Load(options.clusterSecretFile);
  clustered = !shards.Whole() || !options.peers.empty();
  members = IsPostgresLocation(options.db) && !shards.Whole() && options.peers.empty();
  if (clustered && !secret) {
    throw NodeError(NodeErrorCode::kNoClusterSecret,
                    std::string("a node with shards or peers needs the cluster's secret: ") +
                        "--cluster-secret-file or " + ClusterSecret::kEnvironmentVariable);
  }
  for (uint32_t shard = 0; shard < shards.Count() && !members; ++shard) {
    if (!shards.Serves(shard) &&
        std::none_of(options.peers.begin(), options.peers.end(),
                     [&](const Peer& peer) { return peer.shard.index == shard; })) {
      log.Log(LogLevel::kWarn, "no node serves shard " + ShardText({shard, shards.Count()}) +
                                   ": answers will lack its songs");
    }
  }
  if (!clustered) return;
  signature = std::make_unique<RequestSignature>(*secret);
  if (members) {
    peers = std::make_unique<ClusterPeers>(shards.Count(), log.Sink(LogLevel::kWarn));
    memberTable = std::make_unique<MemberTable>(options.db);
  } else {
    peers = std::make_unique<ClusterPeers>(
        options.peers, shards.Count(), std::chrono::milliseconds(std::max(options.healthMs, 50u)),
        log.Sink(LogLevel::kInfo));
  }
  FanOutSettings fanOutSettings;
  fanOutSettings.deadline = std::chrono::milliseconds(options.shardDeadlineMs);
  fanOutSettings.concurrentQueries = WorkerThreads(options.threads);
  fanOut = std::make_unique<ShardFanOut>(shards.Count(), *peers, *signature, fanOutSettings,
                                         log.Sink(LogLevel::kWarn));
}

void Node::Parts::OpenIndex() {
  MatcherSettings settings;
  settings.freshRows = options.flushRows;
  settings.holds = shards.Text();
  // A joining node builds its index on its worker threads' cores, at most
  // four: each builder holds the postings of a piece while it finishes it,
  // and eight nodes of a machine may be loading at the same time.
  settings.bulkBuilders = std::min(4u, WorkerThreads(options.threads));
  const std::string indexDir = IndexDirectory(options.db, options.indexDir, shards);
  try {
    // The matcher speaks only of faults: damaged segments, failed upkeep.
    matcher = std::make_unique<Matcher>(settings, indexDir, log.Sink(LogLevel::kWarn));
  } catch (const SegmentError& error) {
    // Another node on this machine holds the directory: this one keeps its
    // index in memory.
    log.Log(LogLevel::kWarn, std::string(error.what()) + "; this node keeps its index in memory");
    matcher = std::make_unique<Matcher>(settings, "", log.Sink(LogLevel::kWarn));
  }
  follower = std::make_unique<CatalogueFollower>(*catalogue, *matcher, log.Sink(LogLevel::kInfo),
                                                 shards.Songs());
}

// This node adds an upload when it serves the shard, and the shard's other
// nodes load it when told (peer lists) or when the catalogue's notification
// wakes their followers (members of the table). With polling, this node's
// own uploads go through the follower, which then skips them when a poll
// meets them.
void Node::Parts::IndexUpload(const RecordingFingerprints& recording) {
  const uint32_t owner = ShardOfSong(recording.songId, shards.Count());
  if (shards.Serves(owner)) {
    if (options.syncMs > 0 || clustered) {
      follower->Index(recording);
    } else {
      matcher->Add(recording);
    }
  }
  if (!fanOut || members) return;
  const size_t told = fanOut->Announce(owner, recording.recordingId);
  if (!shards.Serves(owner) && told == 0) {
    log.Log(LogLevel::kWarn, "no node of shard " + ShardText({owner, shards.Count()}) +
                                 " confirmed recording " + std::to_string(recording.recordingId) +
                                 "; it is searchable once they load it");
  }
}

void Node::Parts::OpenService() {
  rules.openUploads = options.openUploads;
  rules.uploadsPerMinute = options.uploadsPerMinute;
  rules.unlistedUploadsPerMinute = options.unlistedUploadsPerMinute;
  rules.keyFramesPerDay = options.keyFramesPerDay;
  rules.unlistedFramesPerDay = options.unlistedFramesPerDay;
  rules.placesPerUploader = options.placesPerUploader;
  search = std::make_unique<ShardedSearch>(*matcher, shards, fanOut.get());
  service = std::make_unique<IdentificationService>(
      *catalogue, *search,
      [this](const RecordingFingerprints& recording) { IndexUpload(recording); },
      log.Sink(LogLevel::kDebug), rules, options.service);
}

void Node::Parts::OpenFront() {
  StatusSources sources;
  sources.catalogue = catalogue.get();
  sources.matcher = matcher.get();
  sources.loaded = [this] { return loaded.load(); };
  if (!options.redirectTo.empty()) {
    sources.nodes = [this] { return NodesOf(balancer, options.redirectTo); };
  }
  if (clustered) {
    sources.cluster = [this] { return ClusterViewOf(shards, *peers, *fanOut, follower->Held()); };
  }
  status = std::make_unique<StatusEndpoints>(sources, metrics, recent);
  internal = std::make_unique<InternalEndpoint>(
      *matcher, peers.get(), signature.get(), [this] { return loaded.load(); },
      [this](int64_t recordingId) {
        try {
          return follower->CatchUpThrough(recordingId);
        } catch (const StoreError&) {
          return false;
        }
      },
      options.service.queryFrames);
  HttpHandlers handlers;
  handlers.identify = [this](std::string body, ExchangeRecord& record) {
    if (!loaded.load()) return service->NotReadyAnswer(std::move(body), record, kLoadingReason);
    return service->AnswerForm(std::move(body), record);
  };
  handlers.redirect = [this](const std::string& clientId) {
    return balancer.redirector->AnswerBody(clientId);
  };
  handlers.page = [this](const std::string& target) { return status->Page(target); };
  handlers.internal = [this](InternalRequest request, ExchangeRecord& record) {
    return internal->Answer(request, record);
  };
  handlers.answered = RequestObserver(metrics, recent, log);
  // Lines about the server itself (such as running out of descriptors) are
  // written also when quiet.
  handlers.log = log.Sink(LogLevel::kWarn);
  HttpLimits limits = options.http;
  if (limits.bodyBytes == 0) limits.bodyBytes = options.service.BodyBytes();
  limits.inFlightBytes = std::max(limits.inFlightBytes, limits.bodyBytes);
  // Buffers of a request body's size get mappings of their own, returned to
  // the system when freed. Without a fixed threshold glibc raises it past
  // the first large buffer freed, and later bodies stay resident in the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  server = std::make_unique<HttpServer>(options.listen.host, options.listen.port, handlers, limits);

  // Only this server when there are no others: nothing to check.
  const std::vector<HostPort> handedOut = !options.redirectTo.empty()
                                              ? options.redirectTo
                                              : std::vector<HostPort>{options.advertise.value_or(
                                                    HostPort{options.listen.host, server->Port()})};
  balancer = MakeBalancer(handedOut, options.redirectTo.empty() ? 0 : options.healthMs, log);
  server->Start(static_cast<int>(WorkerThreads(options.threads)));
}

void Node::Parts::OpenMembership() {
  if (!members) return;
  // The address the others reach this node at.
  const HostPort self = options.advertise.value_or(HostPort{options.listen.host, server->Port()});
  if (self.host == "0.0.0.0" || self.host == "::") {
    throw NodeError(NodeErrorCode::kNoAdvertisedAddress,
                    "a node listening on every address needs --advertise HOST:PORT, the address "
                    "the other nodes reach it at");
  }
  MembershipSettings settings;
  settings.lease = std::chrono::milliseconds(std::max(options.leaseMs, 300u));
  settings.refresh = std::chrono::milliseconds(std::max(options.healthMs, 50u));
  membership = std::make_unique<ClusterMembership>(
      *memberTable, *peers, ShownAddress(self), shards, [this] { return loaded.load(); }, settings,
      log.Sink(LogLevel::kWarn));
  membership->Start();
}

// Every stored recording into the index, then polling for other nodes'.
void Node::Parts::Load() {
  const auto opening = std::chrono::steady_clock::now();
  size_t loadedRecordings = 0;
  try {
    loadedRecordings = follower->CatchUpInBulk();
  } catch (const SegmentError& error) {
    // A full index folder: the node serves from memory what it cannot write
    // (the upkeep tries again, ever more seldom).
    log.Log(LogLevel::kWarn,
            std::string(error.what()) + "; the recordings not in segments are indexed in memory");
    loadedRecordings = follower->CatchUp();
  }
  loaded = true;
  const double startSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
  if (options.syncMs > 0) {
    CatalogueFollower::Wake wake;
    if (IsPostgresLocation(options.db)) {
      listener = std::make_unique<PgListener>(options.db);
      wake = [this](std::chrono::milliseconds timeout) { return listener->Wait(timeout); };
    }
    follower->Start(std::chrono::milliseconds(options.syncMs), std::move(wake));
  }
  char figures[200];
  std::snprintf(figures, sizeof figures,
                "%zu fingerprint arrays (%zu recordings indexed now; %zu index entries in %zu "
                "segments, %zu MiB) in %.2f s",
                matcher->Arrays(), loadedRecordings, matcher->IndexEntries(), matcher->Segments(),
                matcher->IndexBytes() >> 20, startSeconds);
  const HostPort named =
      options.redirectTo.empty()
          ? options.advertise.value_or(HostPort{options.listen.host, server->Port()})
          : options.redirectTo[0];
  log.Announce(std::string(figures) +
               (shards.Whole() ? std::string() : " of shards " + shards.Text()) + " from " +
               ShownLocation(options.db) + ", listening on " +
               ShownAddress({options.listen.host, server->Port()}) + ", redirecting to " +
               ShownAddress(named));
  // The quotas in hours of audio, as the options take them.
  const auto hours = [](uint64_t frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g h", static_cast<double>(frames) * kFrameMs / 3600000.0);
    return std::string(text);
  };
  log.Log(LogLevel::kInfo,
          std::string("uploads from client ids the catalogue does not list: ") +
              (rules.openUploads ? "accepted" : "refused") + "; at most " +
              std::to_string(rules.uploadsPerMinute) + " per client id and minute and " +
              std::to_string(rules.unlistedUploadsPerMinute) +
              " a minute from all of them together, " + hours(rules.unlistedFramesPerDay) +
              " of audio a day between them, " + hours(rules.keyFramesPerDay) +
              " a day per upload key (0: no bound)");
}

std::unique_ptr<Node> Node::Open(const NodeOptions& options, RequestLog& log) {
  auto parts = std::make_unique<Parts>(options, log);
  parts->store =
      OpenCatalogueStore(options.db, options.create ? OpenMode::kCreate : OpenMode::kExisting);
  parts->catalogue = std::make_unique<ResidentCatalogue>(*parts->store);
  parts->OpenCluster();
  parts->OpenIndex();
  parts->OpenService();
  parts->OpenFront();
  parts->OpenMembership();
  std::unique_ptr<Node> node(new Node(std::move(parts)));
  node->parts_->Load();
  return node;
}

Node::Node(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

Node::~Node() { Stop(); }

uint16_t Node::Port() const { return parts_->server->Port(); }
CatalogueStore& Node::Store() { return *parts_->catalogue; }
Matcher& Node::Index() { return *parts_->matcher; }
CatalogueFollower& Node::Follower() { return *parts_->follower; }
IdentificationService& Node::Service() { return *parts_->service; }

void Node::Stop() {
  if (parts_->stopped) return;
  parts_->stopped = true;
  // Out of the member table first: the others stop asking at once.
  if (parts_->membership) parts_->membership->Stop();
  parts_->follower->Stop();
  parts_->server->Stop();
}

}  // namespace klyra::server
