// One run of a host subcommand against the SDK's public interface. In: the
// shared options and the command's body; out: the exit status, the report on
// stdout (text or one JSON document) and the error line on stderr. The session
// applies the service settings (KlyraSetServiceSettings), creates the client
// (DllFactory2), registers the client id and releases the client at the end.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "SDKKlyra.h"
#include "global_options.h"
#include "outcome.h"
#include "output_streams.h"
#include "progress_line.h"
#include "watchdog.h"

namespace klyra::cli {

class HostSession {
 public:
  using Body = std::function<Outcome(HostSession&)>;

  // command: the subcommand's name, written into every document.
  HostSession(const char* command, const GlobalOptions& options);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // Checks the options (exit 2 when they cannot run an operation), sets up
  // the client, runs body and reports its outcome. Exceptions of the standard
  // family leaving body are reported as code 1.
  int Run(const Body& body);

  // Valid inside the body.
  IdentificationClient& Client() { return *client_; }
  // The listener the client asks; also the one to give to songs.
  ProgressLine& Progress() { return *progress_; }
  // The document to fill, with "command" set.
  Outcome StartOutcome() const;

  // Bounds an operation that asks no listener: after --max-wait it reports
  // code 10 with what (the operation's name) and ends the process. Keep the
  // result alive exactly while the operation runs.
  std::unique_ptr<Watchdog> BoundWait(const std::string& what);

  // Outcome for a failed SDK call: its code and the error text it left.
  Outcome Failure(Outcome outcome, int32_t code, const char* errorText) const;

 private:
  Outcome Prepare();
  void Report(const Outcome& outcome);

  const char* command_;
  const GlobalOptions& options_;
  std::unique_ptr<OutputStreams> streams_;
  std::unique_ptr<ProgressLine> progress_;
  IdentificationClient* client_ = nullptr;
};

}  // namespace klyra::cli
