// What klyra-server's commands share on the command line: the defaults, the
// HOST[:PORT] checks and conversions, the log options, and the stop
// signals. In: option texts; out: parsed addresses and a RequestLog. Used
// from the main thread only.
#pragma once

#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "net/address_text.h"
#include "server/cluster/cluster_error.h"
#include "server/cluster/redirector.h"
#include "server/ops/request_log.h"

namespace klyra::server {

constexpr const char* kDefaultDb = "klyra-catalogue.db";
constexpr const char* kDefaultListen = "127.0.0.1:8090";
constexpr uint16_t kDefaultPort = 8090;

// A --shard or --peer text checked while parsing, so that a bad text is a
// usage error: the parser's ClusterError is the message.
template <typename Parse>
CLI::Validator TextCheck(Parse parse) {
  return CLI::Validator(
      [parse](std::string& text) {
        try {
          parse(text);
          return std::string();
        } catch (const ClusterError& error) {
          return std::string(error.what());
        }
      },
      "");
}

// HOST[:PORT] options (the port 8090 when none is written), checked while
// parsing so that a bad address is a usage error. zero: whether port 0 (any
// free port) is allowed.
CLI::Validator AddressCheck(PortZero zero);

HostPort RequireHostPort(const std::string& text);
std::vector<HostPort> HostPorts(const std::vector<std::string>& texts);

// The listener needs an IP address: a host name is resolved here, IPv4
// first (the SDK's clients connect over IPv4 only). Raises NodeError when it
// does not resolve.
std::string NumericHost(const std::string& host);

// --listen: HOST:PORT, where port 0 asks for any free port; the host numeric.
HostPort RequireListenAddress(const std::string& text);

// How serve and redirect log: --log-level, --log-format, --quiet.
struct LogOptions {
  std::string level = "info";
  std::string format = "text";
  bool quiet = false;

  void AddTo(CLI::App& command);
  RequestLog MakeLog() const;
};

// SIGINT and SIGTERM are taken by WaitForStop, not by a worker thread:
// BlockStopSignals before any thread starts.
sigset_t BlockStopSignals();
void WaitForStop(const sigset_t& signals, RequestLog& log);

}  // namespace klyra::server
