#include "host_command.h"

#include <CLI/CLI.hpp>

namespace klyra::cli {

HostCommand::HostCommand(CLI::App& parent, const char* name, const char* description)
    : name_(name), command_(parent.add_subcommand(name, description)) {
  AddGlobalOptions(*command_, globals_);
}

bool HostCommand::Chosen() const { return command_->parsed(); }

int HostCommand::Run() {
  HostSession session(name_, globals_);
  return session.Run([this](HostSession& running) { return Body(running); });
}

}  // namespace klyra::cli
