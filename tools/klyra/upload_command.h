// klyra upload FILE --title T --artist A [--genre G] [--album A] [--date D]
// [--track N] [--media N]: fingerprints the whole left channel of a file and
// uploads it with the tags, so that the service learns the recording.
#pragma once

#include <cstdint>
#include <string>

#include "host_command.h"

namespace klyra::cli {

class UploadCommand final : public HostCommand {
 public:
  explicit UploadCommand(CLI::App& parent);

 private:
  Outcome Body(HostSession& session) override;
  void SetTags(UploadJob& job, Outcome& outcome) const;

  std::string file_;
  std::string title_, artist_, genre_, album_, date_;
  int32_t track_ = -1;  // -1: not given
  int32_t media_ = -1;
};

}  // namespace klyra::cli
