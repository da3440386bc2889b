// What the programs klyra and klyra-server share: the parse of their command
// line. In: the app with its options and subcommands, and argv; out: whether
// the program goes on, or the exit status when --help or --version was
// answered or the command line was refused. Main thread only.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>

#include "hosts/exit_status.h"

namespace klyra::hosts {

// Parses argv into app. Nothing when the chosen command may run; 0 after the
// help or version text (printed by CLI11); kUsageExit after a usage error,
// written to stderr as "<app name>: <error>" and "Usage: <usage>".
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, const char* usage);

}  // namespace klyra::hosts
