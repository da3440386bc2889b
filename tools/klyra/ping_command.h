// klyra ping: asks the identification server whether it answers.
#pragma once

#include "host_command.h"

namespace klyra::cli {

class PingCommand final : public HostCommand {
 public:
  PingCommand(CLI::App& parent, const GlobalOptions& globals);

 private:
  Outcome Body(HostSession& session) override;
};

}  // namespace klyra::cli
