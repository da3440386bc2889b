// What the programs klyra and klyra-server share: the parse of their command
// line. In: the app with its options and subcommands, argv, and the
// program's own text for a refused command line; out: whether the program
// goes on, or the exit status when --help or --version was answered or the
// command line was refused. Main thread only.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>

#include "hosts/exit_status.h"

namespace klyra::hosts {

// The lines a program prints for a command line it cannot run: the error
// and what to do about it.
using UsageErrorText = std::function<std::string(CLI::App&, const CLI::ParseError&)>;

// Parses argv into app, whose help is then laid out by HelpFormatter (80
// columns). Nothing when the chosen command may run; 0 after the
// help or version text (printed by CLI11); kUsageExit after a usage error,
// written to stderr as usageText gives it.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv,
                                    const UsageErrorText& usageText);

}  // namespace klyra::hosts
