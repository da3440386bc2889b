// klyra-server serve: one node (Node::Open) with the options of the command
// line, until SIGINT or SIGTERM. In: the app, before parsing; after parsing,
// Run opens the node and gives the exit status. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/commands/program_options.h"

namespace klyra::server {

class ServeCommand {
 public:
  explicit ServeCommand(CLI::App& app);
  bool Chosen() const { return command_->parsed(); }
  // 0 after a stop signal; raises what Node::Open raises.
  int Run();

 private:
  CLI::App* command_;
  bool openUploads_ = false;
  std::string db_ = kDefaultDb;
  std::string dbPasswordFile_;
  std::string indexDir_;
  uint64_t flushRows_;
  std::string listen_ = kDefaultListen;
  std::string advertise_;
  std::vector<std::string> redirectTo_;
  unsigned threads_ = 0;
  unsigned syncMs_ = 250;
  unsigned healthMs_ = 500;
  LogOptions log_;
  bool create_ = false;
  unsigned uploadsPerMinute_ = 60;
  unsigned unlistedUploadsPerMinute_ = 30;
  double keyUploadHours_ = 24.0;
  double unlistedUploadHours_ = 6.0;
  double maxQuerySeconds_ = 120.0;
  double maxUploadSeconds_ = 7200.0;
  unsigned maxInFlightMiB_ = 64;
  std::vector<std::string> shards_;
  std::vector<std::string> peers_;
  std::string clusterSecretFile_;
  unsigned shardDeadlineMs_ = 800;
  unsigned leaseMs_ = 6000;
};

}  // namespace klyra::server
