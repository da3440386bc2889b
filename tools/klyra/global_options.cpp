#include "global_options.h"

#include <CLI/CLI.hpp>

namespace klyra::cli {
namespace {

constexpr int32_t kDefaultPort = 80;
constexpr const char* kGroup = "Global options";

// A validator for HOST[:PORT] values; the message names the problem.
CLI::Validator HostAddressCheck() {
  return CLI::Validator(
      [](std::string& text) {
        HostAddress ignored;
        const std::optional<std::string> problem = ParseHostAddress(text, kDefaultPort, ignored);
        return problem ? *problem : std::string();
      },
      "");
}

HostAddress Parsed(const std::string& text) {
  HostAddress address;
  ParseHostAddress(text, kDefaultPort, address);  // validated while parsing
  return address;
}

}  // namespace

std::chrono::milliseconds GlobalOptions::MaxWait() const {
  return std::chrono::milliseconds(static_cast<int64_t>(maxWaitSeconds * 1000.0 + 0.5));
}

void AddGlobalOptions(CLI::App& command, GlobalOptions& options) {
  command
      .add_option("--redirector", options.redirectors,
                  "redirector to ask for the server (port 80 when not given); up to two, asked "
                  "in order")
      ->check(HostAddressCheck())
      ->type_name("HOST[:PORT]")
      ->expected(1)
      ->take_all()
      ->group(kGroup);
  command.add_option("--server", options.server, "default identification server (port 80)")
      ->check(HostAddressCheck())
      ->type_name("HOST[:PORT]")
      ->group(kGroup);
  command
      .add_option("--client-id", options.clientId,
                  std::string("client id registered with the service (default: $") +
                      kClientIdVariable + ")")
      ->envname(kClientIdVariable)
      ->type_name("ID")
      ->group(kGroup);
  command
      .add_option("--user-id-override", options.userIdOverride,
                  "text whose first ten characters replace part of the user identity")
      ->type_name("TEXT")
      ->group(kGroup);
  command.add_flag("--json", options.json, "print one JSON document on stdout")->group(kGroup);
  command.add_flag("--quiet", options.quiet, "no progress line and no SDK diagnostic lines")
      ->group(kGroup);
  command
      .add_option("--max-wait", options.maxWaitSeconds,
                  "seconds to wait for the service's answer before giving up with code 10; 0 "
                  "waits without bound")
      ->check(CLI::NonNegativeNumber)
      ->type_name("SECONDS")
      ->default_val(kDefaultMaxWaitSeconds)
      ->group(kGroup);
}

std::optional<std::string> UsageProblem(const GlobalOptions& options) {
  if (options.redirectors.size() > 2) return "at most two --redirector options are allowed";
  if (options.clientId.empty()) {
    return std::string("no client id: give --client-id ID or set ") + kClientIdVariable;
  }
  return std::nullopt;
}

ServiceChoice::ServiceChoice(const GlobalOptions& options) {
  for (const std::string& text : options.redirectors) redirectors_.push_back(Parsed(text));
  if (!options.server.empty()) server_ = Parsed(options.server);

  if (!redirectors_.empty()) {
    const HostAddress& first = redirectors_.front();
    const HostAddress& second = redirectors_.size() > 1 ? redirectors_[1] : first;
    settings_.redirectorHost1 = first.host.c_str();
    settings_.redirectorPort1 = first.port;
    settings_.redirectorHost2 = second.host.c_str();
    settings_.redirectorPort2 = second.port;
  }
  if (server_) {
    settings_.serverHost = server_->host.c_str();
    settings_.serverPort = server_->port;
  }
}

}  // namespace klyra::cli
