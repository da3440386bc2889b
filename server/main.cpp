// klyra-server: serve the identification service and redirector (or the
// redirector alone in front of several servers), import audio into the
// catalogue, identify files against it without a server, and show and
// manage the catalogue. Each subcommand is in commands/; this file parses
// and runs the one chosen. Exit status: the
// subcommand's, 1 for an error (its message on stderr), 2 for a usage error.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "base/terminal_text.h"
#include "hosts/command_line.h"
#include "server/commands/catalogue_command.h"
#include "server/commands/identify_command.h"
#include "server/commands/import_command.h"
#include "server/commands/redirect_command.h"
#include "server/commands/serve_command.h"
#include "server/commands/usage_errors.h"

int main(int argc, char** argv) {
  CLI::App app{"klyra-server: reference identification service, redirector and catalogue",
               "klyra-server"};
  app.set_version_flag("--version", "klyra-server " KLYRA_VERSION);
  app.require_subcommand(1);
  // Options of every command from a file: TOML or INI, a section per
  // command ([serve], [redirect]) holding name = value lines; the command
  // line wins.
  app.set_config("--config", "", "read the commands' options from this TOML or INI file")
      ->type_name("FILE");
  // A name the file gives that no option of its section has is refused (a
  // typo would pass silently), and --config may follow the subcommand, as
  // klyra's global options do.
  app.allow_config_extras(CLI::config_extras_mode::error);
  app.fallthrough();
  klyra::server::ServeCommand serve(app);
  klyra::server::RedirectCommand redirect(app);
  klyra::server::ImportCommands imports(app);
  klyra::server::CatalogueCommands catalogue(app);
  klyra::server::IdentifyCommand identify(app);

  if (const auto status =
          klyra::hosts::ParseCommandLine(app, argc, argv, klyra::server::UsageErrorText)) {
    return *status;
  }
  try {
    if (serve.Chosen()) return serve.Run();
    if (redirect.Chosen()) return redirect.Run();
    if (const auto status = imports.RunChosen()) return *status;
    if (const auto status = catalogue.RunChosen()) return *status;
    if (const auto status = identify.RunChosen()) return *status;
  } catch (const std::exception& error) {
    // Errors may quote a file name or a catalogue text.
    std::cerr << "klyra-server: " << klyra::TerminalSafe(error.what()) << std::endl;
    return 1;
  }
  return 0;
}
