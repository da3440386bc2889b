// Health checks of the servers a redirector hands out, or of a node's
// peers. In: the servers, how often to check and the check (by default a
// Ping to /klyra answered with CODE 0 within the time-out); out: whether
// each passed its last check (until the first check ends: as settings say).
// One checking thread per server; they end with the object.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "server/cluster/redirector.h"

namespace klyra::server {

// One check: true when server answers a Ping with CODE 0 within timeout.
bool AnswersPing(const HostPort& server, std::chrono::milliseconds timeout);
// One check: true when server's GET /readyz answers 200 within timeout.
bool AnswersReady(const HostPort& server, std::chrono::milliseconds timeout);

struct HealthSettings {
  std::chrono::milliseconds interval{500};
  std::chrono::milliseconds timeout{1000};
  std::function<bool(const HostPort&, std::chrono::milliseconds)> check = AnswersPing;
  // Whether a server counts as healthy before its first check ends.
  bool healthyAtStart = true;
};

class NodeHealth {
 public:
  using LogLine = std::function<void(const std::string&)>;

  NodeHealth(std::vector<HostPort> servers, HealthSettings settings, LogLine log = nullptr);
  ~NodeHealth();
  NodeHealth(const NodeHealth&) = delete;
  NodeHealth& operator=(const NodeHealth&) = delete;

  // server: an index into the servers given at construction.
  bool Healthy(size_t server) const { return healthy_[server].load(); }
  // Counts the server as failed until its next check passes: for a caller
  // that met it failing between checks.
  void MarkFailed(size_t server);

 private:
  void Check(size_t server);

  const std::vector<HostPort> servers_;
  const HealthSettings settings_;
  LogLine log_;
  std::unique_ptr<std::atomic<bool>[]> healthy_;
  Mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::vector<std::thread> threads_;
};

}  // namespace klyra::server
