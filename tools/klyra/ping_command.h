// klyra ping: asks the identification server whether it answers.
#pragma once

#include "host_command.h"

namespace klyra::cli {

class PingCommand final : public HostCommand {
 public:
  explicit PingCommand(CLI::App& parent);

 private:
  Outcome Body(HostSession& session) override;
};

}  // namespace klyra::cli
