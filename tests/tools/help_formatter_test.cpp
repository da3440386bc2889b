// The help layout klyra and klyra-server share (hosts/help_formatter): long
// lines broken at blanks keeping their indent, and every help page of both
// programs, which the man pages are made from, within 80 columns.
#include "hosts/help_formatter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace klyra::hosts {
namespace {

TEST(HelpFormatterTest, LongLinesBreakAtBlanksKeepingTheirIndent) {
  const struct {
    std::string text;
    size_t width;
    std::string wrapped;
  } cases[] = {
      {"fits as it is", 13, "fits as it is"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"  indented words here", 12, "  indented\n  words here"},
      {"averyverylongword x", 8, "averyverylongword\nx"},  // a word longer than the room
      {"short\na line that is too long\n", 10, "short\na line\nthat is\ntoo long\n"},
      // A line that is broken loses its doubled blanks.
      {"two  blanks  inside more", 12, "two blanks\ninside more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WrapText(c.text, c.width), c.wrapped);
  }
}

std::vector<std::vector<std::string>> HelpPages() {
  std::vector<std::vector<std::string>> pages = {
      {KLYRA_TOOL},           {KLYRA_TOOL, "identify"}, {KLYRA_TOOL, "verify"},
      {KLYRA_TOOL, "upload"}, {KLYRA_TOOL, "ping"},     {KLYRA_TOOL, "fingerprint"},
  };
#ifdef KLYRA_SERVER_BINARY
  for (const char* sub :
       {"", "serve", "redirect", "import", "reindex", "split-index", "list", "stats", "clients",
        "remove", "retag", "export", "import-catalogue", "identify"}) {
    pages.push_back({KLYRA_SERVER_BINARY});
    if (*sub != '\0') pages.back().push_back(sub);
  }
  for (const char* sub : {"add", "list", "remove"}) {
    pages.push_back({KLYRA_SERVER_BINARY, "clients", sub});
  }
#endif
  return pages;
}

// 80 columns without $COLUMNS (or with one out of bounds), else $COLUMNS.
TEST(HelpFormatterTest, EveryHelpPageFitsTheWidth) {
  const struct {
    std::vector<std::string> set;
    size_t width;
  } widths[] = {{{}, kHelpWidth}, {{"COLUMNS=72"}, 72}, {{"COLUMNS=12"}, kHelpWidth}};
  for (const auto& width : widths) {
    klyra::test::ChildOptions options;
    options.unset = {"COLUMNS"};
    size_t longest = 0;
    options.set = width.set;
    for (std::vector<std::string> page : HelpPages()) {
      page.push_back("--help");
      const klyra::test::ChildResult help = klyra::test::RunChild(page, options);
      SCOPED_TRACE(page[1] + " " + (page.size() > 2 ? page[2] : "") + " at " +
                   std::to_string(width.width));
      ASSERT_EQ(help.status, 0) << help.err;
      ASSERT_NE(help.out.find("Usage:"), std::string::npos);
      size_t start = 0;
      for (size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, width.width) << help.out.substr(start, end - start);
        longest = std::max(longest, end - start);
      }
    }
    // The room is used: the long descriptions fill it.
    EXPECT_GE(longest, width.width - 10);
  }
}

}  // namespace
}  // namespace klyra::hosts
