// The HTTP front of the service on Boost.Beast over Asio: asynchronous, so
// idle or slow connections cost a little memory and no thread. In: a listen
// address and the two handlers; out: POST /klyra answered with the
// identification handler's document, GET /scripts/redirect.php with the
// redirect handler's body, POST /internal/... (requests between the nodes
// of a cluster) with the internal handler's page, other GETs with the page
// handler's page; each
// answered request reported to the answered handler. One request per
// connection, closed after the
// answer, which always carries Content-Length. Malformed, oversized or slow
// requests get an error answer (or are closed) without disturbing others.
// Request bodies in flight share one memory budget: a body that would pass it
// waits briefly for others to end, then gets 503 with an error document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/request/exchange_record.h"

namespace klyra::server {

enum class HttpErrorCode {
  kBadLimits,   // an in-flight budget below one largest body
  kBadAddress,  // a listen host that is not an IP address
  kListen,      // the address taken, or not this machine's
};

// The HTTP front's error: a front that cannot be set up as asked.
class HttpError : public std::runtime_error {
 public:
  HttpError(HttpErrorCode code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  HttpErrorCode Code() const { return code_; }

 private:
  HttpErrorCode code_;
};

struct HttpPage {
  int status = 200;
  std::string contentType;
  std::string body;
};

// A request from another node of the cluster, as the front read it.
struct InternalRequest {
  std::string method;       // "POST"
  std::string path;         // "/internal/...", without a query
  std::string peerAddress;  // the connecting address, numeric
  // The headers named X-Klyra-..., by name in lower case (the request's
  // signature among them).
  std::map<std::string, std::string> klyraHeaders;
  std::string body;

  // The X-Klyra-... header name (any case); empty when absent.
  std::string Header(const std::string& name) const;
};

// Handlers run on the worker threads and must not throw.
struct HttpHandlers {
  // The POST body (form encoded, handed over) to the answer document; notes
  // the operation, client id and outcome in record.
  std::function<std::string(std::string body, ExchangeRecord& record)> identify;
  // The cid query value (decoded) to the redirect body "host\nport".
  std::function<std::string(const std::string& clientId)> redirect;
  // A GET of any other target (query included): its page, nothing for 404.
  // Optional.
  std::function<std::optional<HttpPage>(const std::string& target)> page;
  // A POST to /internal/...: its page; notes the outcome in record.
  // Optional (without it such paths are not found).
  std::function<HttpPage(InternalRequest request, ExchangeRecord& record)> internal;
  // Each answered request, once its answer is written. Optional; keep it
  // cheap, it runs on the request path.
  std::function<void(const ExchangeRecord& record)> answered;
  // Lines about the server itself (not per request); may be empty.
  std::function<void(const std::string& line)> log;
};

struct HttpLimits {
  // Request line and headers together; the SDK's are under 200 bytes.
  size_t headerBytes = 8 * 1024;
  // The form body. An upload of a whole album side is under 2 MiB.
  size_t bodyBytes = 16 * 1024 * 1024;
  // A request must arrive whole within this time, an answer leave within it.
  int timeoutSeconds = 30;
  // Body bytes received and not yet answered, over all connections. A
  // request's handling takes a few times its body (form decoding, the parsed
  // document, the fingerprint), so 64 MiB keep a burst of maximum uploads
  // near 300 MiB while thousands of ten-second queries (5 KiB) fit at once.
  // At least bodyBytes.
  size_t inFlightBytes = 64 * 1024 * 1024;
  // How long a body waits for the budget before it gets 503.
  int budgetWaitMs = 2000;
  // After a request of this many body bytes, freed memory goes back to the
  // system at once (malloc_trim): its buffers are the size of the body.
  size_t trimAfterBytes = 1024 * 1024;
  // When accept fails for want of file descriptors, the pause before it is
  // tried again: without it the listener spins on the pending connection.
  int acceptPauseMs = 100;
};

class HttpServer {
 public:
  // Binds host:port (port 0: any free port) and starts listening; raises
  // HttpError when the limits do not fit or the address cannot be bound.
  HttpServer(const std::string& host, uint16_t port, HttpHandlers handlers, HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t Port() const;

  // Serves on threads worker threads until Stop; the identification and
  // internal handlers run on as many threads of their own each.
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
