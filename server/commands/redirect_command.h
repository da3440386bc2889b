// klyra-server redirect: the redirector alone, without a catalogue, in
// front of several nodes, until SIGINT or SIGTERM. In: the app, before
// parsing; after parsing, Run serves and gives the exit status. Main thread
// only.
#pragma once

#include <string>
#include <vector>

#include "server/commands/program_options.h"

namespace klyra::server {

class RedirectCommand {
 public:
  explicit RedirectCommand(CLI::App& app);
  bool Chosen() const { return command_->parsed(); }
  int Run();

 private:
  CLI::App* command_;
  std::string listen_ = kDefaultListen;
  std::vector<std::string> nodes_;
  unsigned threads_ = 2;
  unsigned healthMs_ = 500;
  LogOptions log_;
};

}  // namespace klyra::server
