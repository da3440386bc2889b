// The subcommands that drive the SDK through its public interface: identify,
// verify, ping and upload. In: the klyra app and the shared options, before
// parsing; after parsing, RunChosen runs the one the command line chose and
// gives its exit status.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host_command.h"

namespace CLI {
class App;
}

namespace klyra::cli {

class HostCommands {
 public:
  HostCommands(CLI::App& app, const GlobalOptions& globals);
  // nullopt when the command line chose none of them.
  std::optional<int> RunChosen();

 private:
  std::vector<std::unique_ptr<HostCommand>> commands_;
};

}  // namespace klyra::cli
