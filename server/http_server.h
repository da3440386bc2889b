// The HTTP front of the service on Boost.Beast over Asio: asynchronous, so
// idle or slow connections cost a little memory and no thread. In: a listen
// address and the two handlers; out: POST /klyra answered with the
// identification handler's document, GET /scripts/redirect.php with the
// redirect handler's body. One request per connection, closed after the
// answer, which always carries Content-Length. Malformed, oversized or slow
// requests get an error answer (or are closed) without disturbing others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace klyra::server {

struct HttpHandlers {
  // The POST body (form encoded) to the answer document. Must not throw.
  std::function<std::string(const std::string& body)> identify;
  // The cid query value (decoded) to the redirect body "host\nport".
  std::function<std::string(const std::string& clientId)> redirect;
};

struct HttpLimits {
  // Request line and headers together; the SDK's are under 200 bytes.
  size_t headerBytes = 8 * 1024;
  // The form body. An upload of a whole album side is under 2 MiB.
  size_t bodyBytes = 16 * 1024 * 1024;
  // A request must arrive whole within this time, an answer leave within it.
  int timeoutSeconds = 30;
};

class HttpServer {
 public:
  // Binds host:port (port 0: any free port) and starts listening; raises
  // std::runtime_error when the address cannot be bound.
  HttpServer(const std::string& host, uint16_t port, HttpHandlers handlers, HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t Port() const;

  // Serves on threads worker threads until Stop.
  void Start(int threads);
  // Stops accepting, ends open connections and joins the workers.
  void Stop();
  // Blocks until the workers end (after Stop from another thread or a signal).
  void Wait();

  // The io_context, the listener and the handlers, owned here alone: the
  // pending handlers, and the connections they keep alive, live in the
  // io_context and die with it, so none of them may own it in turn.
  struct State;

 private:
  std::unique_ptr<State> state_;
  std::vector<std::thread> workers_;
};

}  // namespace klyra::server
