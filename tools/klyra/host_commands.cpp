/*
 * Registers the host subcommands on the app and, after parsing, runs the first one marked as
 * chosen.
 */
#include "host_commands.h"

#include "identify_command.h"
#include "ping_command.h"
#include "upload_command.h"
#include "verify_command.h"

namespace klyra::cli {

HostCommands::HostCommands(CLI::App& app, const GlobalOptions& globals) {
  // Each command is held by pointer, so its address, which option bindings into its members rely
  // on, stays fixed while the vector grows.
  commands_.push_back(std::make_unique<IdentifyCommand>(app, globals));
  commands_.push_back(std::make_unique<VerifyCommand>(app, globals));
  commands_.push_back(std::make_unique<PingCommand>(app, globals));
  commands_.push_back(std::make_unique<UploadCommand>(app, globals));
}

std::optional<int> HostCommands::RunChosen() {
  for (const auto& command : commands_) {
    if (command->Chosen()) return command->Run();
  }
  return std::nullopt;
}

}  // namespace klyra::cli
