// A host subcommand: a CLI11 subcommand that drives the SDK through its
// public interface with the shared options. In: the parent app and the
// shared options at construction, the parsed command line at Run; out: the
// exit status. The default Run gives Body one session and reports its one
// outcome; a command over many files runs its own.
#pragma once

#include "global_options.h"
#include "host_process.h"
#include "host_session.h"
#include "outcome.h"

namespace CLI {
class App;
}

namespace klyra::cli {

class HostCommand {
 public:
  HostCommand(CLI::App& parent, const GlobalOptions& globals, const char* name,
              const char* description);
  virtual ~HostCommand() = default;
  HostCommand(const HostCommand&) = delete;
  HostCommand& operator=(const HostCommand&) = delete;

  // Whether the command line chose this subcommand.
  bool Chosen() const;
  virtual int Run();

 protected:
  CLI::App& Command() { return *command_; }
  const GlobalOptions& Globals() const { return globals_; }
  const char* Name() const { return name_; }
  // Runs inside a session; exceptions of the standard family leaving it are
  // reported as code 1 with their message.
  virtual Outcome Body(HostSession& session) = 0;
  // Body, guarded.
  Outcome Guarded(HostSession& session);

 private:
  const char* name_;
  CLI::App* command_;
  const GlobalOptions& globals_;
};

}  // namespace klyra::cli
