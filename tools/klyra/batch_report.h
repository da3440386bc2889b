// The reports of a command over several files, as each file finishes. In:
// outcomes from any thread, each with its item's index and shown name; out:
// per file a text block under its name, or one compact JSON line (--jsonl),
// or at the end one JSON array in input order (--json); each failure's error
// line on stderr; on a terminal, a progress line "klyra: 3 of 10 files"
// redrawn in place; and the exit status: 0 when every file succeeded, else
// the code of the first failing file in input order.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "outcome.h"

namespace klyra::cli {

enum class BatchFormat { kText, kJson, kJsonLines };

// The format that --jsonl and --json ask for (--jsonl wins).
inline BatchFormat ChooseBatchFormat(bool jsonLines, bool json) {
  return jsonLines ? BatchFormat::kJsonLines : json ? BatchFormat::kJson : BatchFormat::kText;
}

// Where a batch's reports go; each function takes a whole text.
struct BatchOutput {
  std::function<void(const std::string&)> print;    // stdout
  std::function<void(const std::string&)> error;    // stderr
  std::function<std::string(const Outcome&)> text;  // a successful outcome as text
  std::FILE* terminal = nullptr;                    // where the progress line is drawn, or null
};

class BatchReport {
 public:
  BatchReport(BatchOutput output, BatchFormat format, size_t count);
  BatchReport(const BatchReport&) = delete;
  BatchReport& operator=(const BatchReport&) = delete;

  void Add(size_t index, const std::string& name, const Outcome& outcome);
  // Erases the progress line, prints the array of --json; the exit status.
  int Finish();

 private:
  void DrawProgress() REQUIRES(mutex_);

  BatchOutput output_;
  BatchFormat format_;
  Mutex mutex_;
  std::vector<int> codes_ GUARDED_BY(mutex_);
  std::vector<nlohmann::ordered_json> documents_ GUARDED_BY(mutex_);  // for --json
  size_t done_ GUARDED_BY(mutex_) = 0;
};

// A text block's lines indented under "name:".
std::string TextBlock(const std::string& name, const std::string& text);

}  // namespace klyra::cli
