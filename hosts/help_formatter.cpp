/*
 * Refits CLI11's help texts to a chosen width. The overrides mostly let the base class build a
 * text and pass it to WrapText, which splits it at line ends and has WrapLine break the lines that
 * are too long. The width is read from the environment once, when the formatter is constructed.
 */
#include "hosts/help_formatter.h"

#include <cstdlib>
#include <memory>
#include <sstream>

namespace klyra::hosts {
namespace {

// One line (no line end) broken at blanks into pieces of at most width.
void WrapLine(const std::string& line, size_t width, std::string& out) {
  // In a line of blanks alone the search finds nothing, so the indent becomes the whole line and
  // the loop is skipped.
  const size_t indent = std::min(line.find_first_not_of(' '), line.size());
  const std::string lead(indent, ' ');
  std::string piece = lead;
  size_t at = indent;
  while (at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    const std::string word = line.substr(at, end - at);
    at = end == line.size() ? end : end + 1;
    // Neighbouring blanks give empty words; skipping them shrinks a run to one blank.
    if (word.empty()) continue;
    // The first word of a piece is placed whatever its length, so no piece is left empty. At width
    // 10, "  alpha beta" breaks because 7 + 1 + 4 is 12.
    if (piece.size() > indent && piece.size() + 1 + word.size() > width) {
      out += piece + "\n";
      piece = lead;
    }
    piece += (piece.size() > indent ? " " : "") + word;
  }
  out += piece;
}

}  // namespace

std::string WrapText(const std::string& text, size_t width) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    // A line that fits is copied untouched, inner runs of blanks included.
    if (line.size() <= width) {
      out += line;
    } else {
      WrapLine(line, width, out);
    }
    if (end == std::string::npos) return out;
    out += "\n";
    start = end + 1;
  }
}

size_t HelpWidth() {
  // Narrower than 40 leaves no room beside column 30's names; wider than 200
  // is too long a line to read.
  constexpr long kNarrowest = 40, kWidest = 200;
  const char* columns = std::getenv("COLUMNS");
  if (columns == nullptr) return kHelpWidth;
  char* end = nullptr;
  const long value = std::strtol(columns, &end, 10);
  // Rejects text without digits, trailing characters as in "80x", and values out of bounds.
  if (end == columns || *end != '\0' || value < kNarrowest || value > kWidest) return kHelpWidth;
  return static_cast<size_t>(value);
}

HelpFormatter::HelpFormatter() : width_(HelpWidth()) { column_width(kHelpColumn); }

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
  // At the default width this leaves 80 - 30 = 50 columns; the lower bound of 40 keeps the
  // subtraction from wrapping around.
  return WrapText(CLI::Formatter::make_option_desc(option), width_ - get_column_width());
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
  std::stringstream out;
  CLI::detail::format_help(out, sub->get_display_name(true),
                           WrapText(sub->get_description(), width_ - get_column_width()),
                           get_column_width());
  return out.str();
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
  return WrapText(CLI::Formatter::make_description(app), width_);
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
  return WrapText(CLI::Formatter::make_footer(app), width_);
}

void UseHelpFormatter(CLI::App& app) {
  const auto formatter = std::make_shared<HelpFormatter>();
  std::vector<CLI::App*> apps = {&app};
  while (!apps.empty()) {
    CLI::App* next = apps.back();
    apps.pop_back();
    next->formatter(formatter);
    // The empty filter selects all subcommands; without an argument CLI11 returns just the parsed
    // ones.
    for (CLI::App* sub : next->get_subcommands({})) apps.push_back(sub);
  }
}

}  // namespace klyra::hosts
