// A host subcommand: a CLI11 subcommand with the shared options and a body
// that runs in a HostSession. In: the parent app at construction, the parsed
// command line at Run; out: the exit status.
#pragma once

#include "global_options.h"
#include "host_session.h"
#include "outcome.h"

namespace CLI {
class App;
}

namespace klyra::cli {

class HostCommand {
 public:
  HostCommand(CLI::App& parent, const char* name, const char* description);
  virtual ~HostCommand() = default;
  HostCommand(const HostCommand&) = delete;
  HostCommand& operator=(const HostCommand&) = delete;

  // Whether the command line chose this subcommand.
  bool Chosen() const;
  int Run();

 protected:
  CLI::App& Command() { return *command_; }
  virtual Outcome Body(HostSession& session) = 0;

 private:
  const char* name_;
  CLI::App* command_;
  GlobalOptions globals_;
};

}  // namespace klyra::cli
