// klyra: the command-line host of the SDK. Subcommands: fingerprint (the
// SDK's extractor on an audio file) and the service commands identify,
// verify, ping and upload. The global options may come before or after the
// subcommand; `klyra help [SUBCOMMAND]` prints the help. Exit status: the subcommand's, or 2 for a
// usage error.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "fingerprint_command.h"
#include "global_options.h"
#include "host_commands.h"
#include "hosts/command_line.h"
#include "outcome.h"
#include "usage_text.h"

namespace {
using klyra::cli::kUsageExit;
}  // namespace

int main(int argc, char** argv) {
  CLI::App app("klyra: audio fingerprints and identification with the Klyra SDK", "klyra");
  app.set_version_flag("--version", "klyra " KLYRA_VERSION);
  app.require_subcommand(1);
  klyra::cli::GlobalOptions globals;
  klyra::cli::AddGlobalOptions(app, globals);
  klyra::cli::FingerprintCommand fingerprint(app, globals);
  klyra::cli::HostCommands hosts(app, globals);
  const klyra::cli::HelpCommand help(app);
  app.footer(
      "Global options may also follow the subcommand. Exit status: 0 on success; 2 for a usage "
      "error; else the SDK's result code of the (first) failing file or call: 1 failure, 5 answer "
      "not parsed, 6 HTTP failure, 7 service error, 8 network failure, 9 wrong use of the SDK, 10 "
      "time-out, 11 cancelled.");
  for (CLI::App* command : app.get_subcommands({})) {
    command->footer([&app] { return klyra::cli::GlobalOptionsHelp(app); });
  }
  if (const auto status =
          klyra::hosts::ParseCommandLine(app, argc, argv, klyra::cli::UsageErrorText)) {
    return *status;
  }
  if (help.Chosen()) return help.Run();
  if (fingerprint.Chosen()) return fingerprint.Run();
  if (const auto status = hosts.RunChosen()) return *status;
  std::fputs(app.help().c_str(), stderr);
  return kUsageExit;
}
