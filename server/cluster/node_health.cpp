/*
 * Keeps one flag per server, refreshed by that server's own thread and read without a lock. Each
 * thread checks at once and then again after each interval; callers may clear a flag in between
 * through MarkFailed, and the next passing check sets it again. The mutex guards only the stop
 * flag, which the destructor raises to wake the threads before joining them.
 */
#include "server/cluster/node_health.h"

#include "net/url_encode.h"
#include "protocol/request_documents.h"
#include "server/cluster/peer_exchange.h"

namespace klyra::server {
namespace {

constexpr const char* kHealthClientId = "klyra-health-check";

}  // namespace

bool AnswersPing(const HostPort& server, std::chrono::milliseconds timeout) {
  const std::string document = BuildPingRequest(kHealthClientId);
  PeerRequest request;
  request.method = "POST";
  request.target = "/klyra";
  request.contentType = "application/x-www-form-urlencoded";
  request.body = "request=" + UrlEncode(document.data(), document.size());
  const std::optional<PeerAnswer> answer = ExchangeWithPeer(server, request, timeout);
  return answer && answer->status == 200 &&
         answer->body.find("<CODE>0</CODE>") != std::string::npos;
}

bool AnswersReady(const HostPort& server, std::chrono::milliseconds timeout) {
  PeerRequest request;
  request.target = "/readyz";
  const std::optional<PeerAnswer> answer = ExchangeWithPeer(server, request, timeout);
  return answer && answer->status == 200;
}

NodeHealth::NodeHealth(std::vector<HostPort> servers, HealthSettings settings, LogLine log)
    : servers_(std::move(servers)),
      settings_(settings),
      log_(std::move(log)),
      healthy_(std::make_unique<std::atomic<bool>[]>(servers_.size())) {
  for (size_t i = 0; i < servers_.size(); ++i) healthy_[i] = settings_.healthyAtStart;
  for (size_t i = 0; i < servers_.size(); ++i) threads_.emplace_back([this, i] { Check(i); });
}

NodeHealth::~NodeHealth() {
  {
    // Held so that the flag cannot change between a thread's test of it and its sleep, which would
    // lose the wake-up. A check already running is waited for in join.
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void NodeHealth::MarkFailed(size_t server) {
  // exchange returns the old value, so of several callers that meet the same failure only the one
  // that turns the flag logs it.
  if (healthy_[server].exchange(false) && log_) {
    log_(servers_[server].host + ":" + std::to_string(servers_[server].port) +
         " failed a request; skipped until it passes its check");
  }
}

void NodeHealth::Check(size_t server) {
  const HostPort& address = servers_[server];
  MutexLock lock(mutex_);
  do {
    // Released during the check, which may last the whole time-out: the other threads and the
    // destructor need the mutex meanwhile.
    lock.Native().unlock();
    const bool healthy = settings_.check(address, settings_.timeout);
    if (healthy_[server].exchange(healthy) != healthy && log_) {
      log_(address.host + ":" + std::to_string(address.port) +
           (healthy ? " passes its health check" : " fails its health check"));
    }
    // wait_for needs the mutex held. It returns stopping_: false after a full interval starts
    // another check, true ends the thread.
    lock.Native().lock();
  } while (!wake_.wait_for(lock.Native(), settings_.interval,
                           [this]() REQUIRES(mutex_) { return stopping_; }));
}

}  // namespace klyra::server
