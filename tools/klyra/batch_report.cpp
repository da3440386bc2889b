/*
 * Collects outcomes from concurrent workers and writes them out without mixing their texts. Add
 * reports text and JSON lines at once but stores array documents by index until Finish, which must
 * follow the last Add. One mutex guards the codes, the documents and the count, and is held while
 * the output functions run.
 */
#include "batch_report.h"

#include <cstdio>

#include "terminal_text.h"

namespace klyra::cli {
namespace {

// Non-zero, so an item that never reached Add makes Finish return a failing status.
constexpr int kNotDone = -1;
constexpr const char* kErase = "\r\x1b[K";

}  // namespace

std::string TextBlock(const std::string& name, const std::string& text) {
  std::string block = TerminalSafe(name) + ":\n";
  size_t start = 0;
  // A final newline adds no empty line: "a\nb\n" becomes two indented lines.
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const size_t stop = end == std::string::npos ? text.size() : end;
    block += "  " + text.substr(start, stop - start) + "\n";
    start = stop + 1;
  }
  return block;
}

BatchReport::BatchReport(BatchOutput output, BatchFormat format, size_t count)
    : output_(std::move(output)),
      format_(format),
      codes_(count, kNotDone),
      documents_(format == BatchFormat::kJson ? count : 0) {}

void BatchReport::Add(size_t index, const std::string& name, const Outcome& outcome) {
  MutexLock lock(mutex_);
  codes_[index] = outcome.code;
  ++done_;
  // The progress line is erased first, or the report would be written onto its end; DrawProgress
  // puts it back afterwards.
  if (output_.terminal != nullptr) std::fputs(kErase, output_.terminal);
  switch (format_) {
    case BatchFormat::kText:
      if (outcome.code == 0) output_.print(TextBlock(name, output_.text(outcome)));
      break;
    case BatchFormat::kJsonLines:
      output_.print(JsonReport(outcome, -1));
      break;
    case BatchFormat::kJson:
      documents_[index] = JsonDocument(outcome);
      break;
  }
  output_.error(ErrorLine(outcome));
  DrawProgress();
}

void BatchReport::DrawProgress() {
  // Nothing is drawn once the last item is in, so "10 of 10" does not appear.
  if (output_.terminal == nullptr || done_ == codes_.size()) return;
  std::fprintf(output_.terminal, "%sklyra: %zu of %zu files", kErase, done_, codes_.size());
  std::fflush(output_.terminal);
}

int BatchReport::Finish() {
  MutexLock lock(mutex_);
  if (output_.terminal != nullptr) {
    std::fputs(kErase, output_.terminal);
    std::fflush(output_.terminal);
  }
  if (format_ == BatchFormat::kJson) {
    output_.print(nlohmann::ordered_json(documents_)
                      .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                  "\n");
  }
  for (const int code : codes_) {
    if (code != 0) return code;
  }
  return 0;
}

}  // namespace klyra::cli
