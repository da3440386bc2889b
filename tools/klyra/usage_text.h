// What klyra says about a command line it cannot run: the parse error with
// the subcommands that exist and where the help is, and the `klyra help
// [SUBCOMMAND]` subcommand that prints that help. In: the app after a parse
// (failed or not); out: the texts. The app must outlive the HelpCommand.
#pragma once

#include <string>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace klyra::cli {

// "klyra: unknown subcommand 'idnetify'; subcommands: ...", or the error of
// the chosen subcommand with "run 'klyra identify --help'", one per line.
std::string UsageErrorText(CLI::App& app, const CLI::ParseError& error);

class HelpCommand {
 public:
  explicit HelpCommand(CLI::App& parent);
  bool Chosen() const;
  // Prints the help of the subcommand named, else of klyra, on stdout; 0.
  int Run() const;

 private:
  CLI::App& parent_;
  CLI::App* command_;
  std::string topic_;
};

}  // namespace klyra::cli
