/*
 * Checks each server on a thread of its own: the thread sends a ping over HTTP, stores the outcome
 * in that server's atomic flag, then sleeps on a shared condition variable until the interval has
 * passed or the object is being destroyed. The mutex guards only the stop flag, so a slow server
 * holds up neither the other checks nor readers of the flags.
 */
#include "server/node_health.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "net/url_encode.h"
#include "protocol/request_documents.h"

namespace klyra::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr const char* kHealthClientId = "klyra-health-check";

http::request<http::string_body> PingRequest(const HostPort& server) {
  const std::string document = BuildPingRequest(kHealthClientId);
  http::request<http::string_body> request{http::verb::post, "/klyra", 10};
  request.set(http::field::host, server.host);
  request.set(http::field::content_type, "application/x-www-form-urlencoded");
  request.body() = "request=" + UrlEncode(document.data(), document.size());
  // Comes after the body is set, since it takes Content-Length from the body's size.
  request.prepare_payload();
  return request;
}

}  // namespace

bool AnswersPing(const HostPort& server, std::chrono::milliseconds timeout) {
  asio::io_context io;
  beast::error_code error;
  const tcp::resolver::results_type endpoints =
      tcp::resolver(io).resolve(server.host, std::to_string(server.port), error);
  if (error) return false;

  beast::tcp_stream stream(io);
  const http::request<http::string_body> request = PingRequest(server);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  bool answered = false;
  // One deadline for connecting, writing and reading.
  stream.expires_after(timeout);
  stream.async_connect(endpoints, [&](beast::error_code connected, const tcp::endpoint&) {
    if (connected) return;
    http::async_write(stream, request, [&](beast::error_code written, size_t) {
      if (written) return;
      http::async_read(stream, buffer, response,
                       [&](beast::error_code read, size_t) { answered = !read; });
    });
  });
  // Returns once no operation is pending: a failed or timed-out step starts no next one, so the
  // chain ends there. The handlers hold references to the locals above, which therefore have to
  // outlive this call.
  io.run();
  // Status 200 alone is not enough; the body must also carry code 0.
  return answered && response.result() == http::status::ok &&
         response.body().find("<CODE>0</CODE>") != std::string::npos;
}

NodeHealth::NodeHealth(std::vector<HostPort> servers, HealthSettings settings, LogLine log)
    : servers_(std::move(servers)),
      settings_(settings),
      log_(std::move(log)),
      healthy_(std::make_unique<std::atomic<bool>[]>(servers_.size())) {
  // Servers count as healthy until a check fails, so a first failure is logged and a first success
  // is not. The flags are set before any thread starts, as the threads write them.
  for (size_t i = 0; i < servers_.size(); ++i) healthy_[i] = true;
  for (size_t i = 0; i < servers_.size(); ++i) threads_.emplace_back([this, i] { Check(i); });
}

NodeHealth::~NodeHealth() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void NodeHealth::Check(size_t server) {
  const HostPort& address = servers_[server];
  std::unique_lock<std::mutex> lock(mutex_);
  do {
    lock.unlock();
    const bool healthy = AnswersPing(address, settings_.timeout);
    // exchange returns the previous state, so only changes are logged: fail, fail, pass gives two
    // lines. The log is called without the mutex, possibly from several threads at once.
    if (healthy_[server].exchange(healthy) != healthy && log_) {
      log_(address.host + ":" + std::to_string(address.port) +
           (healthy ? " passes its health check" : " fails its health check"));
    }
    // The predicate is tested under the lock before sleeping, so a stop set during a ping is seen
    // even though its notification came too early.
    lock.lock();
  } while (!wake_.wait_for(lock, settings_.interval, [this] { return stopping_; }));
}

}  // namespace klyra::server
