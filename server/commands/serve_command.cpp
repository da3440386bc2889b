/*
 * Declares the options of serve and, once the command is chosen, turns their values into one
 * NodeOptions for Node::Open. CLI11 writes through references to the members, so the command
 * object must stay in place from construction until parsing ends. Checks on the text alone run
 * while parsing; resolving the listen host and reading the password wait for Run. Run blocks the
 * stop signals before all else and leaves them blocked until the node has stopped.
 */
#include "server/commands/serve_command.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>

#include "server/catalogue/catalogue_store.h"
#include "server/cluster/cluster_error.h"
#include "server/cluster/cluster_secret.h"
#include "server/match/fingerprint_frames.h"
#include "server/node/node.h"

namespace klyra::server {

namespace {

// The PostgreSQL password from a file (its first line) for libpq, which
// reads PGPASSWORD, so that it is neither on the command line nor in a log.
void UsePasswordFile(const std::string& path) {
  std::ifstream file(path);
  std::string password;
  // An empty file fails here too, since getline finds nothing to read. A file whose first line is
  // blank passes and sets an empty password.
  if (!file || !std::getline(file, password)) {
    throw StoreError("cannot read the password file " + path);
  }
  // getline keeps the carriage return of a file with CRLF line ends, and it would become part of
  // the password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  // The 1 means overwrite: the file wins over a PGPASSWORD already in the environment. The setting
  // holds for the whole process, so it is made before Node::Open.
  setenv("PGPASSWORD", password.c_str(), 1);
}

// The --peer entries but this node's own (the same list may be given to
// every node): an entry at the listen or advertised address.
std::vector<Peer> OtherPeers(const std::vector<std::string>& texts, const HostPort& listen,
                             const std::string& advertise) {
  std::vector<HostPort> self;
  // Port 0 means a port not picked yet, which no entry can match; then only the advertised address
  // can tell which entry is this node's own.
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

}  // namespace

// flushRows_ gets the matcher's own default before the body runs, because capture_default_str
// copies the value of that moment into the help.
ServeCommand::ServeCommand(CLI::App& app) : flushRows_(MatcherSettings{}.freshRows) {
  const CLI::Validator listenAddress = AddressCheck(PortZero::kAllowed);
  const CLI::Validator serverAddress = AddressCheck(PortZero::kRefused);
  command_ = app.add_subcommand("serve", "serve POST /klyra and the redirector");
  command_->add_option("--db", db_, "catalogue file or postgresql:// URI (shared by nodes)")
      ->capture_default_str();
  command_->add_option("--index-dir", indexDir_,
                       "index segments folder (default: beside a catalogue file, none for "
                       "PostgreSQL; \"none\": in memory)");
  command_
      ->add_option("--flush-rows", flushRows_,
                   "fingerprint frames of new recordings kept in memory before they are "
                   "written as a segment")
      ->capture_default_str();
  command_
      ->add_option("--db-password-file", dbPasswordFile_,
                   "the PostgreSQL password: the first line of this file (or PGPASSWORD, "
                   "PGPASSFILE)")
      ->check(CLI::ExistingFile);
  command_
      ->add_option("--listen", listen_,
                   "HOST[:PORT] to listen on: an address, a host name or [IPv6] (port 0: any)")
      ->check(listenAddress)
      ->capture_default_str();
  command_
      ->add_option("--advertise", advertise_,
                   "HOST[:PORT] the redirector names (default: the listen address)")
      ->check(serverAddress);
  // With allow_extra_args(false) each occurrence takes one value: two servers are written as two
  // --redirect-to options, not as two values after one.
  command_
      ->add_option("--redirect-to", redirectTo_,
                   "servers the redirector names, spread by client id (repeatable)")
      ->check(serverAddress)
      ->type_name("HOST[:PORT]")
      ->allow_extra_args(false);
  // Unlike redirect's --threads, 0 is accepted here: it is the member's initial value and stands
  // for the default in the help text.
  command_->add_option("--threads", threads_, "worker threads (default: cores, 2 to 8)")
      ->check(ThreadCount(0));
  command_
      ->add_option("--sync-ms", syncMs_,
                   "poll the catalogue for other nodes' recordings every this many ms (0: "
                   "never)")
      ->capture_default_str();
  command_
      ->add_option("--health-ms", healthMs_,
                   "health-check the --redirect-to servers every this many ms (0: never)")
      ->capture_default_str();
  log_.AddTo(*command_);
  // The check discards what it parses, and Run parses the text again. It sees one text at a time,
  // so it cannot tell whether repeated shards share one N.
  command_
      ->add_option("--shard", shards_,
                   "serve only shard K of N, the songs whose id mod N is K (repeatable, one N; "
                   "default: the whole catalogue)")
      ->check(TextCheck([](const std::string& text) { ParseShardId(text); }))
      ->type_name("K/N")
      ->allow_extra_args(false);
  command_
      ->add_option("--peer", peers_,
                   "another node of the cluster: it serves shard K of N at HOST:PORT "
                   "(repeatable; this node's own entry is skipped)")
      ->check(TextCheck([](const std::string& text) { ParsePeer(text, kDefaultPort); }))
      ->type_name("K/N@HOST[:PORT]")
      ->allow_extra_args(false);
  command_
      ->add_option("--cluster-secret-file", clusterSecretFile_,
                   std::string("the secret the cluster's nodes share: the first line of this file "
                               "(or ") +
                       ClusterSecret::kEnvironmentVariable + ")")
      ->check(CLI::ExistingFile);
  command_
      ->add_option("--lease-ms", leaseMs_,
                   "a sharded node on PostgreSQL without --peer: its row in the member table "
                   "lapses this long after its last renewal (renewed every third of it)")
      ->check(CLI::Range(300u, 600000u))
      ->capture_default_str();
  command_
      ->add_option("--shard-deadline-ms", shardDeadlineMs_,
                   "wait this long for a shard's node, then ask its next node")
      ->check(CLI::Range(10u, 60000u))
      ->capture_default_str();
  // The bounds also keep the cast to size_t in Run defined: a negative, nan or infinite number has
  // no such value.
  command_
      ->add_option("--max-query-seconds", maxQuerySeconds_,
                   "longest identify or verify fingerprint searched, in seconds of audio")
      ->check(FiniteRange(1.0, 3600.0))
      ->capture_default_str();
  command_
      ->add_option("--max-upload-seconds", maxUploadSeconds_,
                   "longest upload fingerprint taken, in seconds of audio (sets the body bound)")
      ->check(FiniteRange(1.0, 86400.0))
      ->capture_default_str();
  command_
      ->add_option("--max-inflight-mib", maxInFlightMiB_,
                   "request bodies held at once, in MiB (at least one largest body)")
      ->check(CLI::Range(1u, 65536u))
      ->capture_default_str();
  command_->add_flag("--create", create_, "create the catalogue file when it is missing");
  // The ! makes --no-open-uploads write false to the same member.
  command_->add_flag("--open-uploads,!--no-open-uploads", openUploads_,
                     "accept uploads from client ids the catalogue does not list (default: "
                     "refused, whatever the listen address)");
  command_
      ->add_option("--uploads-per-minute", uploadsPerMinute_,
                   "uploads one client id may make per minute (0: no bound)")
      ->capture_default_str();
  command_
      ->add_option("--unlisted-uploads-per-minute", unlistedUploadsPerMinute_,
                   "uploads all client ids the catalogue does not list may make per minute "
                   "together (0: no bound)")
      ->capture_default_str();
  command_
      ->add_option("--upload-hours-per-day", keyUploadHours_,
                   "hours of audio one listed upload key may store per day (0: no bound)")
      ->check(FiniteRange(0.0, 1e6))
      ->capture_default_str();
  command_
      ->add_option("--unlisted-upload-hours-per-day", unlistedUploadHours_,
                   "hours of audio all client ids the catalogue does not list may store per day "
                   "together (0: no bound)")
      ->check(FiniteRange(0.0, 1e6))
      ->capture_default_str();
}

int ServeCommand::Run() {
  // The mask has to be in place before Node::Open, so that threads started from here on inherit
  // it.
  const sigset_t signals = BlockStopSignals();
  NodeOptions options;
  // OtherPeers below relies on this host being numeric already.
  options.listen = RequireListenAddress(listen_);
  RequestLog log = log_.MakeLog();
  if (!dbPasswordFile_.empty()) UsePasswordFile(dbPasswordFile_);
  // A text that ShownLocation changes is taken to hold a password. The warning names the option
  // and leaves its value out of the log.
  if (ShownLocation(db_) != db_) {
    log.Log(LogLevel::kWarn,
            "the password in --db shows in the process list: use PGPASSWORD, PGPASSFILE or "
            "--db-password-file");
  }
  options.db = db_;
  options.create = create_;
  options.indexDir = indexDir_;
  options.flushRows = flushRows_;
  // Without --advertise the field keeps what NodeOptions gave it; the empty text is not parsed as
  // an address.
  if (!advertise_.empty()) options.advertise = RequireHostPort(advertise_);
  options.redirectTo = HostPorts(redirectTo_);
  options.threads = threads_;
  options.syncMs = syncMs_;
  options.healthMs = healthMs_;
  options.openUploads = openUploads_;
  options.uploadsPerMinute = uploadsPerMinute_;
  options.unlistedUploadsPerMinute = unlistedUploadsPerMinute_;
  // Hours become milliseconds, then fingerprint frames: 24 hours are 86400000 ms, divided by
  // kFrameMs, and the cast drops a part of a frame. 0 hours give 0 frames, which keeps the
  // option's value for no bound.
  options.keyFramesPerDay = static_cast<uint64_t>(keyUploadHours_ * 3600000.0 / kFrameMs);
  options.unlistedFramesPerDay = static_cast<uint64_t>(unlistedUploadHours_ * 3600000.0 / kFrameMs);
  // The same from seconds: the default of 120 gives 120000 / kFrameMs frames.
  options.service.queryFrames = static_cast<size_t>(maxQuerySeconds_ * 1000.0 / kFrameMs);
  options.service.uploadFrames = static_cast<size_t>(maxUploadSeconds_ * 1000.0 / kFrameMs);
  // Widened to size_t before the shift: the largest value, 65536 MiB, is 2^36 bytes and would not
  // fit in 32 bits. The default of 64 gives 67108864. HttpServer throws when the budget is smaller
  // than its body limit.
  options.http.inFlightBytes = size_t{maxInFlightMiB_} << 20;
  for (const std::string& text : shards_) options.shards.push_back(ParseShardId(text));
  options.peers = OtherPeers(peers_, options.listen, advertise_);
  options.clusterSecretFile = clusterSecretFile_;
  options.shardDeadlineMs = shardDeadlineMs_;
  options.leaseMs = leaseMs_;
  // log is declared earlier than node and so outlives it, also when an exception leaves Run.
  const std::unique_ptr<Node> node = Node::Open(options, log);
  WaitForStop(signals, log);
  // A second SIGINT or SIGTERM stays blocked during this call and does not cut it short.
  node->Stop();
  return 0;
}

}  // namespace klyra::server
