// The options every host subcommand shares: where the service is, who the
// host is, how to print and how long to wait. In: the command line (the client
// id also from KLYRA_CLIENT_ID); out: the values and the service settings
// handed to KlyraSetServiceSettings.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "SDKKlyra.h"
#include "host_address.h"

namespace CLI {
class App;
}

namespace klyra::cli {

inline constexpr const char* kClientIdVariable = "KLYRA_CLIENT_ID";
// Bound on the wait for an answer when --max-wait is not given.
inline constexpr double kDefaultMaxWaitSeconds = 30.0;

struct GlobalOptions {
  std::vector<std::string> redirectors;  // HOST[:PORT], at most two, in order
  std::string server;                    // HOST[:PORT] or empty
  std::string clientId;
  std::optional<std::string> userIdOverride;
  bool json = false;
  bool quiet = false;
  double maxWaitSeconds = kDefaultMaxWaitSeconds;  // 0: wait without bound

  // The bound on an answer's wait; zero when there is none.
  std::chrono::milliseconds MaxWait() const;
};

// Adds the shared options to a host subcommand, bound to options.
void AddGlobalOptions(CLI::App& command, GlobalOptions& options);

// Why the options cannot run an operation (too many redirectors, no client
// id), or nothing when they can.
std::optional<std::string> UsageProblem(const GlobalOptions& options);

// Service settings for the SDK, pointing into the strings of its own
// HostAddress copies: valid while the ServiceChoice lives. One redirector
// given fills both redirector places, so that the SDK asks nobody else.
class ServiceChoice {
 public:
  explicit ServiceChoice(const GlobalOptions& options);
  const KlyraServiceSettings& Settings() const { return settings_; }

 private:
  std::vector<HostAddress> redirectors_;
  std::optional<HostAddress> server_;
  KlyraServiceSettings settings_{};
};

}  // namespace klyra::cli
