// The options every subcommand shares, given before or after the
// subcommand's name: where the service is, who the host is, how to print and
// how long to wait. In: the command line (the client id also from
// KLYRA_CLIENT_ID); out: the values and the process-wide service settings
// handed to KlyraSetServiceSettings.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "SDKKlyra.h"
#include "net/address_text.h"

namespace CLI {
class App;
}

namespace klyra::cli {

inline constexpr const char* kClientIdVariable = "KLYRA_CLIENT_ID";
// Bound on each service call when --max-wait is not given.
inline constexpr double kDefaultMaxWaitSeconds = 30.0;
// The port of a service address that names none: klyra-server's.
inline constexpr uint16_t kDefaultServicePort = 8090;
// The SDK's own bound on a silent redirector's wait (the build's
// KLYRA_DEFAULT_REDIRECTOR_WAIT_MS).
inline constexpr int64_t kSdkRedirectorWaitMs = KLYRA_DEFAULT_REDIRECTOR_WAIT_MS;

struct GlobalOptions {
  std::vector<std::string> redirectors;  // HOST[:PORT], at most two, in order
  std::string server;                    // HOST[:PORT] or empty
  std::string clientId;
  std::optional<std::string> userIdOverride;
  bool json = false;
  bool quiet = false;
  double maxWaitSeconds = kDefaultMaxWaitSeconds;  // 0: wait without bound

  // The bound on one service call; zero when there is none.
  std::chrono::milliseconds MaxWait() const;
  // --server without --redirector: that server is asked, no redirector.
  bool ServerOnly() const { return redirectors.empty() && !server.empty(); }
};

// Adds the shared options to app, bound to options. Subcommands added to app
// afterwards take them after their own name too.
void AddGlobalOptions(CLI::App& app, GlobalOptions& options);

// The shared options as help lines, for a subcommand's help.
std::string GlobalOptionsHelp(const CLI::App& app);

// Why the options cannot run an operation (too many redirectors, no client
// id), or nothing when they can.
std::optional<std::string> UsageProblem(const GlobalOptions& options);

// Service settings for the SDK, pointing into the strings of its own
// copies: valid while the ServiceChoice lives.
// - One redirector given is asked once: the second place gets an empty host,
//   which the SDK cannot resolve and so never contacts.
// - --server alone empties both redirector places: only that server is asked.
// - The wait for a silent redirector is cut so that the redirector queries of
//   one call fit in --max-wait.
class ServiceChoice {
 public:
  explicit ServiceChoice(const GlobalOptions& options);
  const KlyraServiceSettings& Settings() const { return settings_; }

 private:
  std::vector<HostAndPort> redirectors_;
  std::optional<HostAndPort> server_;
  KlyraServiceSettings settings_{};
};

}  // namespace klyra::cli
