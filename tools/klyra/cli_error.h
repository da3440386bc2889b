// The klyra tool's error: a code and a message naming the file or call at
// fault. Raised by the input and audio readers (AudioFileError) and by a
// session the SDK cannot open; each command turns it into a failed outcome
// or an exit status of 1 with the message on stderr.
#pragma once

#include <stdexcept>
#include <string>

namespace klyra::cli {

enum class CliErrorCode {
  kAudioFile,  // an input that cannot be found, read or decoded
  kNoClient,   // the SDK gave no client object
};

class CliError : public std::runtime_error {
 public:
  CliError(CliErrorCode code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  CliErrorCode Code() const { return code_; }

 private:
  CliErrorCode code_;
};

// An input file's failure.
class AudioFileError : public CliError {
 public:
  explicit AudioFileError(const std::string& message)
      : CliError(CliErrorCode::kAudioFile, message) {}
};

}  // namespace klyra::cli
