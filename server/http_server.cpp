/*
 * Runs an accept loop that gives each accepted socket its own Session, which reads one request,
 * has it answered or refused, and closes. Control passes from Start through OnRead, Route, Answer
 * and OnWrite to Close, and errors join at Answer by way of Refuse. Handlers are called
 * synchronously inside Route, so a slow one occupies a worker thread. A session's callbacks run on
 * its own strand and need no lock, but the handlers are shared by all sessions and can be called
 * from several workers at once.
 */
#include "server/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <stdexcept>

#include "server/form_field.h"
#include "server/service_answer.h"

namespace klyra::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct HttpServer::State {
  asio::io_context io;
  // Declared after io because it is built from it and must be destroyed before it.
  tcp::acceptor acceptor{io};
  HttpHandlers handlers;
  HttpLimits limits;
};

namespace {

constexpr const char* kIdentifyPath = "/klyra";
constexpr const char* kRedirectPath = "/scripts/redirect.php";

// The value of key in the query part of target, decoded; empty when absent.
std::string QueryValue(beast::string_view target, beast::string_view key) {
  const size_t question = target.find('?');
  if (question == beast::string_view::npos) return "";
  // A query has the same encoding as a form body, so the form reader serves both:
  // "/scripts/redirect.php?cid=abc" leaves "cid=abc" to search.
  const std::string query(target.substr(question + 1));
  return FormFieldValue(query, std::string(key)).value_or("");
}

// Without a '?' find gives npos, which substr cuts to the length left, so the whole target comes
// back. The result points into target's characters and must not outlive them.
beast::string_view PathOf(beast::string_view target) { return target.substr(0, target.find('?')); }

// One connection: read one request, write one answer, close.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<HttpServer::State> state)
      : stream_(std::move(socket)), state_(std::move(state)) {}

  // Needs a session already owned by a shared_ptr, as shared_from_this throws otherwise; hence
  // this is not done in the constructor. From here on the pending operation keeps the session
  // alive.
  void Start() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(state_->limits.headerBytes));
    parser_->body_limit(state_->limits.bodyBytes);
    // Set once for the whole read, so a client that trickles bytes does not extend its time.
    stream_.expires_after(std::chrono::seconds(state_->limits.timeoutSeconds));
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

 private:
  void OnRead(beast::error_code error, size_t) {
    // The peer is gone or the time is up, and on a timeout Beast has already closed the socket, so
    // there is nobody to answer.
    if (error == http::error::end_of_stream || error == beast::error::timeout ||
        error == asio::error::operation_aborted || error == asio::error::connection_reset ||
        error == asio::error::eof) {
      return Close();
    }
    if (error == http::error::body_limit) {
      return Refuse(http::status::payload_too_large, "request body too large");
    }
    if (error == http::error::header_limit) {
      return Refuse(http::status::request_header_fields_too_large, "request header too large");
    }
    // Also reached when the peer ends its side in the middle of a request, which Beast reports as
    // a partial message and not as end of stream.
    if (error)
      return Refuse(http::status::bad_request, "malformed HTTP request: " + error.message());
    Route(parser_->get());
  }

  // The path is compared first and exactly, without its query: "/klyra?x=1" is identified,
  // "/klyra/" is not found, and a known path with the wrong method gets 405 rather than 404.
  void Route(const http::request<http::string_body>& request) {
    const beast::string_view path = PathOf(request.target());
    if (path == kIdentifyPath) {
      if (request.method() != http::verb::post) {
        return Refuse(http::status::method_not_allowed, "POST the form field request to /klyra");
      }
      return Answer(http::status::ok, "text/xml", state_->handlers.identify(request.body()),
                    request.version());
    }
    if (path == kRedirectPath) {
      if (request.method() != http::verb::get) {
        return Refuse(http::status::method_not_allowed, "GET the redirector");
      }
      return Answer(http::status::ok, "text/plain",
                    state_->handlers.redirect(QueryValue(request.target(), "cid")),
                    request.version());
    }
    // Cut so that a very long target is not echoed whole.
    Refuse(http::status::not_found, "no service at " + std::string(path.substr(0, 128)));
  }

  // An HTTP-level failure: the status, and an answer document in the body so
  // that a client reading the body learns why.
  void Refuse(http::status status, const std::string& text) {
    // 11 means HTTP/1.1. It is fixed because parsing may have failed before the request's version
    // was known.
    Answer(status, "text/xml", ErrorAnswer(ServiceCode::kBadRequest, text), 11);
  }

  void Answer(http::status status, const char* type, std::string body, unsigned version) {
    // Held in a member because async_write returns at once and keeps only a reference to the
    // message, which must live until OnWrite.
    response_ = std::make_unique<http::response<http::string_body>>(status, version);
    response_->set(http::field::server, "klyra-server");
    response_->set(http::field::content_type, type);
    response_->keep_alive(false);
    response_->body() = std::move(body);
    // Sets Content-Length from the body, so it must follow the body's assignment.
    response_->prepare_payload();
    // A fresh period for the write; time spent in the handler is not charged to it.
    stream_.expires_after(std::chrono::seconds(state_->limits.timeoutSeconds));
    http::async_write(stream_, *response_,
                      beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
  }

  void OnWrite(beast::error_code, size_t) { Close(); }

  // Errors are ignored because the peer may have gone first or a timeout may have closed the
  // socket already.
  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::unique_ptr<http::response<http::string_body>> response_;
  std::shared_ptr<HttpServer::State> state_;
};

void Accept(const std::shared_ptr<HttpServer::State>& state) {
  // The new strand becomes the socket's executor, which keeps one session's callbacks from
  // overlapping when several workers run.
  state->acceptor.async_accept(
      asio::make_strand(state->io), [state](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !state->acceptor.is_open()) return;
        // The temporary pointer dies with this statement; the read begun by Start holds the
        // session from then on.
        if (!error) std::make_shared<Session>(std::move(socket), state)->Start();
        Accept(state);
      });
}

}  // namespace

HttpServer::HttpServer(const std::string& host, uint16_t port, HttpHandlers handlers,
                       HttpLimits limits)
    : state_(std::make_shared<State>()) {
  state_->handlers = std::move(handlers);
  state_->limits = limits;
  beast::error_code error;
  const asio::ip::address address = asio::ip::make_address(host, error);
  if (error) throw std::runtime_error("cannot listen on " + host + ": not an IP address");
  const tcp::endpoint endpoint(address, port);
  state_->acceptor.open(endpoint.protocol(), error);
  // Has to precede bind. It lets a restarted server take the port while old connections linger in
  // TIME_WAIT. Each step runs only if the one before succeeded, so error keeps the first failure.
  if (!error) state_->acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) state_->acceptor.bind(endpoint, error);
  if (!error) state_->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                             error.message());
  }
  // Only queues the first accept; no connection is served until Start runs the io_context.
  Accept(state_);
}

HttpServer::~HttpServer() { Stop(); }

// Asks the socket itself, so a server built with port 0 reports the port the system chose.
uint16_t HttpServer::Port() const { return state_->acceptor.local_endpoint().port(); }

void HttpServer::Start(int threads) {
  // Zero or a negative count still gives one worker.
  for (int i = 0; i < std::max(1, threads); ++i) {
    workers_.emplace_back([state = state_] { state->io.run(); });
  }
}

void HttpServer::Stop() {
  asio::post(state_->io, [state = state_] {
    beast::error_code ignored;
    state->acceptor.close(ignored);
  });
  state_->io.stop();
  Wait();
}

// A thread cannot join itself, so neither this nor Stop may be called from a handler. Once the
// list is cleared, a repeated call returns at once.
void HttpServer::Wait() {
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
}

}  // namespace klyra::server
