/*
 * Words the message for a failed parse and provides the help subcommand, both from what the CLI11
 * app itself knows of its subcommands. HelpCommand adds itself to the app when constructed; after
 * the parse, Chosen tells whether help was asked for and Run prints it.
 */
#include "usage_text.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <vector>

#include "base/terminal_text.h"

namespace klyra::cli {
namespace {

std::string SubcommandNames(const CLI::App& app) {
  std::string names;
  // The filter that accepts everything is needed: without one, get_subcommands returns only the
  // subcommands found on the command line.
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
    names += (names.empty() ? "" : ", ") + command->get_name();
  }
  return names;
}

}  // namespace

std::string UsageErrorText(CLI::App& app, const CLI::ParseError& error) {
  const std::string name = app.get_name();
  // The error quotes the command line: no control character of it reaches
  // the terminal.
  const std::string what = TerminalSafe(error.what());
  // No filter here, so this holds just the subcommands the user gave.
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  if (!chosen.empty()) {
    const std::string command = chosen.front()->get_name();
    return name + " " + command + ": " + what + "\nrun '" + name + " " + command +
           " --help' for its options\n";
  }
  // Without a subcommand the words CLI11 could not place are what the user
  // meant as one.
  const std::vector<std::string> left = app.remaining();
  std::string problem = what;
  // A leftover word starting with '-' is an option, not a mistyped subcommand, so CLI11's own
  // message is kept for it.
  if (!left.empty() && !left.front().empty() && left.front().front() != '-') {
    problem = "unknown subcommand '" + TerminalSafe(left.front()) + "'";
  } else if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && left.empty()) {
    problem = "no subcommand given";
  }
  return name + ": " + problem + "\nsubcommands: " + SubcommandNames(app) + "; run '" + name +
         " help' or '" + name + " help SUBCOMMAND'\n";
}

HelpCommand::HelpCommand(CLI::App& parent)
    : parent_(parent),
      command_(parent.add_subcommand("help", "Print the help of klyra or of one subcommand")) {
  // The list of names is built at once, not at parse time, so help must be constructed after the
  // other subcommands or they are refused as topics.
  command_->add_option("SUBCOMMAND", topic_, "subcommand to explain")
      ->check(CLI::IsMember([&parent] {
        std::vector<std::string> names;
        for (const CLI::App* command : parent.get_subcommands(
                 [](const CLI::App* command) { return command->get_name() != "help"; })) {
          names.push_back(command->get_name());
        }
        return names;
      }()));
}

bool HelpCommand::Chosen() const { return command_->parsed(); }

// A topic that is not empty has passed the IsMember check, so get_subcommand, which throws for an
// unknown name, finds it.
int HelpCommand::Run() const {
  // App::help of a parsed app would explain its chosen subcommand, help.
  const std::string text = topic_.empty()
                               ? parent_.get_formatter()->make_help(&parent_, parent_.get_name(),
                                                                    CLI::AppFormatMode::Normal)
                               : parent_.get_subcommand(topic_)->help(parent_.get_name());
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace klyra::cli
