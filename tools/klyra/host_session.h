// One client of the SDK's public interface and the listener it asks. In: the
// started HostProcess; out: the client (DllFactory2, released at the end),
// bounds on its calls and outcomes of failed calls. One session per thread:
// a client and its records are used by one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "SDKKlyra.h"
#include "host_process.h"
#include "outcome.h"
#include "progress_line.h"
#include "watchdog.h"

namespace klyra::cli {

class HostSession {
 public:
  // drawProgress: draw the stage line on the terminal (one session at a
  // time may). Raises CliError when the SDK gives no client.
  HostSession(HostProcess& process, bool drawProgress);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  HostProcess& Process() { return process_; }
  IdentificationClient& Client() { return *client_; }
  // The listener the client asks; also the one to give to songs. Call its
  // Begin before each call it bounds.
  ProgressLine& Progress() { return *progress_; }
  Outcome StartOutcome() const { return process_.StartOutcome(); }

  // Bounds an operation that asks no listener: after --max-wait it reports
  // code 10 with what (the operation's name) and ends the process. Keep the
  // result alive exactly while the operation runs.
  std::unique_ptr<Watchdog> BoundWait(const std::string& what);

  // Outcome for a failed SDK call: its code and the error text it left,
  // followed, when the text ends in the SDK's "connect() failed", by the
  // --server address the SDK tried.
  Outcome Failure(Outcome outcome, int32_t code, const char* errorText) const;

 private:
  void AppendTriedServer(std::string& error) const;

  HostProcess& process_;
  std::unique_ptr<ProgressLine> progress_;
  IdentificationClient* client_ = nullptr;
};

}  // namespace klyra::cli
