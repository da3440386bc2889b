// Keeps the tool's stdout for its results. The SDK writes its diagnostic
// lines to the process's stdout; while an OutputStreams lives, file
// descriptor 1 goes to stderr (or nowhere, when asked to drop the lines) and
// the results go to the original stdout. POSIX only, like the tool.
#pragma once

#include <cstdio>
#include <string>

namespace klyra::cli {

class OutputStreams {
 public:
  explicit OutputStreams(bool dropLibraryLines);
  // Puts the original stdout back on descriptor 1.
  ~OutputStreams();
  OutputStreams(const OutputStreams&) = delete;
  OutputStreams& operator=(const OutputStreams&) = delete;

  // Writes text whole to the original stdout.
  void Result(const std::string& text);
  // Writes text whole to stderr.
  void Error(const std::string& text);
  // stderr when it is a terminal (where a progress line may be drawn), else
  // null.
  static std::FILE* Terminal();

 private:
  int savedStdout_ = -1;
};

}  // namespace klyra::cli
