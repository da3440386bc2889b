/*
 * Checks how BatchReport orders its output and picks the exit status when files finish out of
 * order. The fixture's callbacks collect printed text and errors in two strings, and Made builds
 * the outcomes that the tests add by input index. Finish is called before the output is checked,
 * and it returns the status.
 */
#include "batch_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace klyra::cli {
namespace {

class BatchReportTest : public ::testing::Test {
 protected:
  BatchOutput Output() {
    BatchOutput output;
    // The callbacks capture the fixture and append, so output of several reports in one test runs
    // together.
    output.print = [this](const std::string& text) { out_ += text; };
    output.error = [this](const std::string& text) { err_ += text; };
    output.text = [](const Outcome& outcome) { return outcome.document.value("text", "") + "\n"; };
    return output;
  }
  static Outcome Made(int code, const std::string& text) {
    Outcome outcome;
    outcome.code = code;
    // The error text names the file, so the expected strings show whose failure was printed.
    outcome.error = code != 0 ? "failed " + text : "";
    outcome.document["text"] = text;
    return outcome;
  }

  std::string out_, err_;
};

// Files finish in any order; the status is the first failing file's in the
// order given, whatever finished first.
TEST_F(BatchReportTest, StatusOfTheFirstFailingFileInInputOrder) {
  BatchReport report(Output(), BatchFormat::kText, 4);
  report.Add(3, "d", Made(8, "d"));
  report.Add(0, "a", Made(0, "a"));
  report.Add(2, "c", Made(7, "c"));
  report.Add(1, "b", Made(0, "b"));
  // Index 3 failed first with 8, but index 2 comes earlier in the input, so its 7 wins.
  EXPECT_EQ(report.Finish(), 7);
  EXPECT_EQ(out_, "a:\n  a\nb:\n  b\n");  // as they finished, failures on stderr only
  EXPECT_EQ(err_,
            "klyra: error 8 (network failure): failed d\n"
            "klyra: error 7 (the service reported an error): failed c\n");

  BatchReport clean(Output(), BatchFormat::kText, 2);
  clean.Add(1, "b", Made(0, "b"));
  clean.Add(0, "a", Made(0, "a"));
  EXPECT_EQ(clean.Finish(), 0);
}

TEST_F(BatchReportTest, JsonLinesAsTheyComeAndJsonInInputOrder) {
  BatchReport lines(Output(), BatchFormat::kJsonLines, 2);
  lines.Add(1, "b", Made(0, "b"));
  lines.Add(0, "a", Made(5, "a"));
  EXPECT_EQ(lines.Finish(), 5);
  EXPECT_EQ(out_,
            "{\"text\":\"b\",\"code\":0}\n{\"text\":\"a\",\"code\":5,\"error\":\"failed a\"}\n");

  // Drops the JSON lines above; otherwise the parse below would see several documents.
  out_.clear();
  BatchReport array(Output(), BatchFormat::kJson, 2);
  array.Add(1, "b", Made(0, "b"));
  array.Add(0, "a", Made(0, "a"));
  EXPECT_EQ(array.Finish(), 0);
  const nlohmann::json parsed = nlohmann::json::parse(out_);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0]["text"], "a");
  EXPECT_EQ(parsed[1]["text"], "b");
}

TEST(TextBlockTest, IndentsUnderTheName) {
  EXPECT_EQ(TextBlock("song.wav", "match 1 of 1\n  title: T\n"),
            "song.wav:\n  match 1 of 1\n    title: T\n");
  // The escape byte is dropped from the name while the printable rest stays, so a file name cannot
  // send control sequences to the terminal.
  EXPECT_EQ(TextBlock("a\x1b[2J.wav", "x\n"), "a[2J.wav:\n  x\n");
}

}  // namespace
}  // namespace klyra::cli
