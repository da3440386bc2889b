/*
 * Ties one SDK client to its progress listener for the life of a session, and turns time-outs and
 * failed calls into outcomes.
 */
#include "host_session.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "cli_error.h"
#include "net/address_text.h"

namespace klyra::cli {
namespace {

constexpr int kTimeoutExit = KLYRA_TIMEOUT;

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

}  // namespace

HostSession::HostSession(HostProcess& process, bool drawProgress) : process_(process) {
  const GlobalOptions& options = process.Options();
  std::FILE* terminal = drawProgress && !options.quiet ? process.Streams().Terminal() : nullptr;
  // The listener is created before the client because the client is handed a raw pointer to it.
  progress_ = std::make_unique<ProgressLine>(terminal, options.MaxWait());
  client_ = DllFactory2();
  if (client_ == nullptr) throw CliError(CliErrorCode::kNoClient, "DllFactory2 gave no client");
  client_->SetListener(progress_.get());
}

HostSession::~HostSession() {
  // This runs before the members are destroyed, so the client is released while its listener still
  // exists.
  if (client_ != nullptr) client_->Release();
}

std::unique_ptr<Watchdog> HostSession::BoundWait(const std::string& what) {
  const GlobalOptions& options = process_.Options();
  // The operation's name is captured by copy since the callback outlives this call; options
  // belongs to the process and may be held by reference.
  return std::make_unique<Watchdog>(options.MaxWait(), [this, what, &options] {
    progress_->Clear();
    Outcome outcome = StartOutcome();
    outcome.code = kTimeoutExit;
    outcome.error = "no answer to " + what + " within " + SecondsText(options.maxWaitSeconds) +
                    " s (--max-wait)";
    process_.Report(outcome);
    // Ends the process without running destructors, so the client is not released while the
    // bounded operation may still be using it.
    std::_Exit(outcome.code);
  });
}

Outcome HostSession::Failure(Outcome outcome, int32_t code, const char* errorText) const {
  outcome.code = code;
  // Assigning a null pointer to a std::string is undefined, so a missing text becomes an empty
  // one.
  outcome.error = errorText != nullptr ? errorText : "";
  AppendTriedServer(outcome.error);
  return outcome;
}

void HostSession::AppendTriedServer(std::string& error) const {
  static const std::string kFailed = "connect() failed";
  const GlobalOptions& options = process_.Options();
  // The size test comes first: for a shorter text the subtraction would wrap round and compare
  // would throw.
  const bool endsFailed =
      error.size() >= kFailed.size() &&
      error.compare(error.size() - kFailed.size(), kFailed.size(), kFailed) == 0;
  if (!endsFailed || options.server.empty()) return;
  // Parsing again fills in the default port, so a --server given without one is still shown with
  // the port tried.
  const std::string server = HostPortText(ParseHostPort(options.server, kDefaultServicePort));
  // Without --server alone, a redirector may have named another server,
  // which the tables do not tell their host.
  error += options.ServerOnly() ? " (" + server + ")"
                                : " (" + server + ", or the server a redirector named)";
}

}  // namespace klyra::cli
