// The parts of the HTTP front that a node and a redirector alone both
// build: the redirector over its servers with their health checks, the
// servers' status for the status page, and the observer of answered
// requests (counted, kept when an identification, logged). The log, metrics
// and recent list passed in must outlive what is made from them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/cluster/node_health.h"
#include "server/cluster/redirector.h"
#include "server/ops/recent_identifications.h"
#include "server/ops/request_log.h"
#include "server/ops/server_metrics.h"
#include "server/ops/status_endpoints.h"

namespace klyra::server {

// host:port, an IPv6 host in brackets.
std::string ShownAddress(const HostPort& address);

// The redirector over targets, health-checked every healthMs (0: never).
struct Balancer {
  std::unique_ptr<NodeHealth> health;
  std::unique_ptr<Redirector> redirector;
};
Balancer MakeBalancer(const std::vector<HostPort>& targets, unsigned healthMs, RequestLog& log);

// The servers a balancer hands out and whether each passed its last check.
std::vector<NodeStatus> NodesOf(const Balancer& balancer, const std::vector<HostPort>& targets);

// Every answered request counted, kept when an identification, and logged:
// health pings, internal requests and the operators' pages at debug level
// only.
std::function<void(const ExchangeRecord&)> RequestObserver(ServerMetrics& metrics,
                                                           RecentIdentifications& recent,
                                                           RequestLog& log);

// The number of worker threads for requested (0: the cores, 2 to 8).
unsigned WorkerThreads(unsigned requested);

}  // namespace klyra::server
