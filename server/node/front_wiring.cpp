/*
 * Builds the pieces an HTTP front plugs in: a redirector that asks the health checks which targets
 * are usable, the status list read from those same checks, and a callback that passes each record
 * to metrics, recent list and log. Targets are known by their index throughout.
 */
#include "server/node/front_wiring.h"

#include <algorithm>
#include <thread>

#include "net/address_text.h"

namespace klyra::server {

std::string ShownAddress(const HostPort& address) {
  return HostPortText({address.host, address.port, address.host.find(':') != std::string::npos});
}

Balancer MakeBalancer(const std::vector<HostPort>& targets, unsigned healthMs, RequestLog& log) {
  Balancer balancer;
  Redirector::Usable usable;
  if (healthMs > 0) {
    HealthSettings settings;
    settings.interval = std::chrono::milliseconds(healthMs);
    balancer.health = std::make_unique<NodeHealth>(targets, settings, log.Sink(LogLevel::kInfo));
    // The raw pointer stays valid when the Balancer is moved, since the NodeHealth stays at its
    // heap address; health must outlive the redirector's use of it.
    usable = [health = balancer.health.get()](size_t index) { return health->Healthy(index); };
  }
  balancer.redirector = std::make_unique<Redirector>(targets, usable);
  return balancer;
}

// Needs the targets given to MakeBalancer, in the same order; without health checks each one
// counts as healthy.
std::vector<NodeStatus> NodesOf(const Balancer& balancer, const std::vector<HostPort>& targets) {
  std::vector<NodeStatus> nodes;
  for (size_t i = 0; i < targets.size(); ++i) {
    nodes.push_back(
        NodeStatus{ShownAddress(targets[i]), !balancer.health || balancer.health->Healthy(i)});
  }
  return nodes;
}

std::function<void(const ExchangeRecord&)> RequestObserver(ServerMetrics& metrics,
                                                           RecentIdentifications& recent,
                                                           RequestLog& log) {
  return [&metrics, &recent, &log](const ExchangeRecord& record) {
    metrics.Count(record);
    recent.Add(record);
    log.Request(record);
  };
}

// An explicit request is not clamped; hardware_concurrency may return 0, which gives 2.
unsigned WorkerThreads(unsigned requested) {
  return requested != 0 ? requested
                        : std::min(8u, std::max(2u, std::thread::hardware_concurrency()));
}

}  // namespace klyra::server
