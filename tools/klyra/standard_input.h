// Standard input as the tool reads it. CopyStandardInput: whole into a
// temporary file, for the readers that seek. StandardInputStream: as it
// arrives, for a scan of a live stream: a thread copies standard input into a
// pipe that libsndfile reads in order, and closes the pipe at the input's end
// or once the ScanInterrupt asks to stop (a reader waiting for more data then
// sees the end). FLAC, which libsndfile cannot decode from a pipe, is copied
// whole first instead. Failures raise AudioFileError naming "-".
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "scan_interrupt.h"
#include "sound_file.h"

namespace klyra::cli {

// Standard input, after the bytes of prefix (already read from it), into a
// new temporary file; its path. The caller removes the file.
std::string CopyStandardInput(const std::string& prefix = "");

class StandardInputStream {
 public:
  // interrupt must outlive the stream. Reads the input's first bytes.
  explicit StandardInputStream(const ScanInterrupt& interrupt);
  // Stops the copying thread and removes a temporary copy; the SoundFile
  // from Open must be gone by then.
  ~StandardInputStream();
  StandardInputStream(const StandardInputStream&) = delete;
  StandardInputStream& operator=(const StandardInputStream&) = delete;

  // The decoder of the input; call once.
  std::unique_ptr<SoundFile> Open();

 private:
  void Pump(std::string prefix);

  const ScanInterrupt& interrupt_;
  std::string copy_;        // the temporary copy of a FLAC input, else empty
  int pipe_[2] = {-1, -1};  // read end for libsndfile, write end for the thread
  std::thread pump_;
};

}  // namespace klyra::cli
