/*
 * Option texts are handled in two passes. The validators run while CLI11 parses and only report,
 * keeping no parsed value; the Require functions parse the same text again for the command that
 * runs, and that is when NumericHost resolves the listen host. The stop signals come as a pair
 * too: BlockStopSignals first, WaitForStop last, with the command's threads started in between.
 */
#include "server/commands/program_options.h"

#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "server/node/node_error.h"

namespace klyra::server {

CLI::Validator FiniteRange(double least, double most) {
  char text[64];
  std::snprintf(text, sizeof text, "[%g - %g]", least, most);
  const std::string range = text;
  // To CLI11 an empty result means accepted. The lambda outlives text, so it holds the copy in
  // range.
  return CLI::Validator(
      [least, most, range](std::string& value) -> std::string {
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        // strtod takes an empty text as 0 and also reads inf and nan, so these need tests of their
        // own: nan would pass both comparisons. The test on end refuses 12s.
        if (value.empty() || *end != '\0' || !std::isfinite(number) || number < least ||
            number > most) {
          return "Value " + value + " not a finite number in range " + range;
        }
        return "";
      },
      "FLOAT in " + range);
}

CLI::Validator ThreadCount(unsigned least) {
  // hardware_concurrency may give 0 when the count is unknown, and the bound is then 8; with 4
  // cores it is 32.
  return CLI::Range(least, 8 * std::max(1u, std::thread::hardware_concurrency()));
}

CLI::Validator AddressCheck(PortZero zero) {
  return CLI::Validator(
      [zero](std::string& text) {
        try {
          ParseHostPort(text, kDefaultPort, zero);
          return std::string();
        } catch (const AddressTextError& error) {
          return std::string(error.what());
        }
      },
      "");
}

HostPort RequireHostPort(const std::string& text) { return ParseHostPort(text, kDefaultPort); }

std::vector<HostPort> HostPorts(const std::vector<std::string>& texts) {
  std::vector<HostPort> addresses;
  for (const std::string& text : texts) addresses.push_back(RequireHostPort(text));
  return addresses;
}

std::string NumericHost(const std::string& host) {
  for (const int family : {AF_INET, AF_INET6}) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failure for IPv4 is not final: the loop goes on to IPv6 before it gives up.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) continue;
    char text[NI_MAXHOST];
    const int named = getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0,
                                  NI_NUMERICHOST);
    freeaddrinfo(found);
    if (named == 0) return text;
  }
  throw NodeError(NodeErrorCode::kUnresolvableHost,
                  "cannot listen on " + host + ": the name does not resolve");
}

HostPort RequireListenAddress(const std::string& text) {
  HostPort address = ParseHostPort(text, kDefaultPort, PortZero::kAllowed);
  address.host = NumericHost(address.host);
  return address;
}

void LogOptions::AddTo(CLI::App& command) {
  command.add_option("--log-level", level, "error, warn, info (a line per request) or debug")
      ->check(CLI::IsMember({"error", "warn", "info", "debug"}))
      ->capture_default_str();
  command.add_option("--log-format", format, "text, or json: one JSON object per line")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();
  command.add_flag("--quiet", quiet, "no line per request (--log-level warn)");
}

RequestLog LogOptions::MakeLog() const {
  const LogLevel chosen = ParseLogLevel(level).value_or(LogLevel::kInfo);
  // A higher level logs more, so --quiet brings info and debug down to warn but leaves error as it
  // is.
  return RequestLog(quiet && chosen > LogLevel::kWarn ? LogLevel::kWarn : chosen,
                    ParseLogFormat(format).value_or(LogFormat::kText), std::cout);
}

sigset_t BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // A thread inherits the mask of the one that starts it; one started earlier could still take the
  // signal and end the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

void WaitForStop(const sigset_t& signals, RequestLog& log) {
  int received = 0;
  // A signal that came during start-up is still pending and ends this wait at once.
  sigwait(&signals, &received);
  log.Log(LogLevel::kInfo, "stopping on signal " + std::to_string(received));
}

}  // namespace klyra::server
