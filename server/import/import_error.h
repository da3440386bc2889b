// The import library's error: a code and a message naming the file, line or
// argument at fault. Raised by the audio readers, the importer, the dump
// and the catalogue commands; the program prints the message and exits
// with status 1, the importer counts the file as failed and goes on.
#pragma once

#include <stdexcept>
#include <string>

namespace klyra::server {

enum class ImportErrorCode {
  kFile,         // a file or folder that cannot be found, read or written
  kBadAudio,     // audio that cannot be decoded or does not fit the catalogue
  kBadDump,      // a catalogue dump that does not parse or does not restore
  kBadArgument,  // a command's argument (song id, client id, retag fields)
};

class ImportError : public std::runtime_error {
 public:
  ImportError(ImportErrorCode code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  ImportErrorCode Code() const { return code_; }

 private:
  ImportErrorCode code_;
};

}  // namespace klyra::server
