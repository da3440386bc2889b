// What a host subcommand sets up once per process, before any client works:
// the checked options, the service settings (KlyraSetServiceSettings), the
// client id (Register) and the user-id override, which the SDK keeps
// process-wide and which must not change while an operation runs; and the
// output streams the reports go to. Report may be called from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "batch_report.h"
#include "global_options.h"
#include "outcome.h"
#include "output_streams.h"

namespace klyra::cli {

class HostProcess {
 public:
  // command: the subcommand's name, written into every document.
  HostProcess(const char* command, const GlobalOptions& options);
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Checks the options and applies the process-wide settings; 0, or the exit
  // status (2 for a usage error, with its line on stderr) of a failure, which
  // is then already reported.
  int Start();

  const GlobalOptions& Options() const { return options_; }
  const char* Command() const { return command_; }
  // Valid after Start.
  OutputStreams& Streams() { return *streams_; }
  // The document to fill, with "command" set.
  Outcome StartOutcome() const;

  // The outcome as text or (--json) one JSON document on stdout, and its
  // error line on stderr.
  void Report(const Outcome& outcome);
  // Where the reports of a batch go: stdout and stderr one writer at a
  // time, the text report, the terminal unless quiet.
  BatchOutput Batch();

 private:
  const char* command_;
  const GlobalOptions& options_;
  std::unique_ptr<OutputStreams> streams_;
  std::mutex mutex_;
};

}  // namespace klyra::cli
