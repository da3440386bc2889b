/*
 * Sends one ping through the session's client under a bounded wait, and reports either "answered"
 * in the document or the client's error.
 */
#include "ping_command.h"

#include <CLI/CLI.hpp>

namespace klyra::cli {

PingCommand::PingCommand(CLI::App& parent, const GlobalOptions& globals)
    : HostCommand(parent, globals, "ping", "Ask the identification server whether it answers") {}

Outcome PingCommand::Body(HostSession& session) {
  Outcome outcome = session.StartOutcome();
  int32_t code;
  {
    // Scoped so that the bound covers the call alone.
    const auto bound = session.BoundWait("the ping");
    code = session.Client().Ping();
  }
  if (code != KLYRA_OK) {
    return session.Failure(std::move(outcome), code, session.Client().GetErrorMessage());
  }
  outcome.document["answered"] = true;
  return outcome;
}

}  // namespace klyra::cli
