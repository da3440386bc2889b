#include "server/commands/usage_errors.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <vector>

#include "base/terminal_text.h"

namespace klyra::server {
namespace {

// CLI11 reports a name of the file that no option takes as this text and
// "section.name".
constexpr const char* kConfigExtra = "INI was not able to parse ";
// Names at most this many edits away are offered as the one meant.
constexpr size_t kNearEdits = 2;

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string ConfigExtraText(CLI::App& app, const std::string& item) {
  const size_t dot = item.rfind('.');
  const std::string section = dot == std::string::npos ? "" : item.substr(0, dot);
  const std::string name = item.substr(dot == std::string::npos ? 0 : dot + 1);
  const CLI::App* command = &app;
  if (!section.empty()) {
    const std::vector<CLI::App*> named = app.get_subcommands(
        [&section](const CLI::App* candidate) { return candidate->get_name() == section; });
    command = named.empty() ? nullptr : named.front();
  }
  // "++" is CLI11's mark of a section's start: the section itself is unknown.
  if (command == nullptr || name == "++") {
    return "the configuration file's section [" + section + "] names no command";
  }
  std::string text = "the configuration file's " +
                     (section.empty() ? std::string("top level") : "[" + section + "]") + " sets " +
                     name + ", which is no option of " +
                     (section.empty() ? std::string("klyra-server") : section);
  std::string nearest;
  size_t best = kNearEdits + 1;
  for (const CLI::Option* option : command->get_options()) {
    for (const std::string& known : option->get_lnames()) {
      const size_t edits = EditDistance(name, known);
      if (edits < best) {
        best = edits;
        nearest = known;
      }
    }
  }
  if (!nearest.empty()) text += " (did you mean " + nearest + "?)";
  return text;
}

}  // namespace

std::string UsageErrorText(CLI::App& app, const CLI::ParseError& error) {
  // The texts quote the command line and the file: no control character of
  // theirs reaches the terminal.
  const std::string what = TerminalSafe(error.what());
  if (what.rfind(kConfigExtra, 0) == 0) {
    return "klyra-server: " + ConfigExtraText(app, what.substr(std::string(kConfigExtra).size())) +
           "\n";
  }
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  const std::string help = chosen.empty()
                               ? "klyra-server --help"
                               : "klyra-server " + chosen.front()->get_name() + " --help";
  return "klyra-server: " + what + "\nrun '" + help + "' for the options\n";
}

}  // namespace klyra::server
