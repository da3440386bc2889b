// Help that reads at 80 columns, for --help and the man pages made from it:
// CLI11's layout (names on the left, descriptions from column 30) with the
// descriptions of options and subcommands wrapped inside their column, and
// the program's description and footers wrapped at the width: 80, or
// $COLUMNS when it is set to 40 to 200 (the man page's subcommand parts are
// made at 72, which the page's indent takes to 80). In: texts with or
// without line ends; out: lines of at most the width, except a single word
// longer than the room. Immutable after construction: one formatter serves
// every thread.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>

namespace klyra::hosts {

// CLI11's default column for descriptions, and a terminal's classic width.
inline constexpr size_t kHelpColumn = 30;
inline constexpr size_t kHelpWidth = 80;

// kHelpWidth, or $COLUMNS within its bounds.
size_t HelpWidth();

// Each line of text longer than width broken at blanks; the pieces keep the
// line's leading blanks, so an indented line stays indented.
std::string WrapText(const std::string& text, size_t width);

class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter();
  size_t Width() const { return width_; }

  std::string make_option_desc(const CLI::Option* option) const override;
  std::string make_subcommand(const CLI::App* sub) const override;
  std::string make_description(const CLI::App* app) const override;
  std::string make_footer(const CLI::App* app) const override;

 private:
  size_t width_;
};

// app and all its subcommands, at any depth, print their help with a
// HelpFormatter. Call once every subcommand is added.
void UseHelpFormatter(CLI::App& app);

}  // namespace klyra::hosts
