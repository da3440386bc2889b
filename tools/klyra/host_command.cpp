/*
 * Carries a subcommand from its registration in CLI11 to an exit status: Run starts the process
 * settings, opens a session, runs Body through Guarded and reports the outcome.
 */
#include "host_command.h"

#include <CLI/CLI.hpp>
#include <exception>

namespace klyra::cli {

HostCommand::HostCommand(CLI::App& parent, const GlobalOptions& globals, const char* name,
                         const char* description)
    : name_(name), command_(parent.add_subcommand(name, description)), globals_(globals) {}

bool HostCommand::Chosen() const { return command_->parsed(); }

Outcome HostCommand::Guarded(HostSession& session) {
  try {
    return Body(session);
  } catch (const std::exception& e) {
    // A fresh outcome is needed because whatever Body had filled in is lost with the exception.
    Outcome outcome = session.StartOutcome();
    outcome.code = KLYRA_FAILURE;
    outcome.error = e.what();
    return outcome;
  }
}

int HostCommand::Run() {
  HostProcess process(name_, globals_);
  if (const int status = process.Start()) return status;
  HostSession session(process, true);
  const Outcome outcome = Guarded(session);
  // The progress line is cleared first so that the report does not land on it.
  session.Progress().Clear();
  process.Report(outcome);
  return outcome.code;
}

}  // namespace klyra::cli
