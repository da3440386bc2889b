#include "server/http/http_server.h"

#include <malloc.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <string_view>

#include "server/request/form_field.h"
#include "server/service/service_answer.h"

namespace klyra::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Body bytes held by all connections, against HttpLimits::inFlightBytes.
class BodyBudget {
 public:
  explicit BodyBudget(size_t total) : total_(total) {}
  // Takes bytes when they fit beside those already taken.
  bool Take(size_t bytes) {
    size_t used = used_.load();
    do {
      if (bytes > total_ - used) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
  }
  void Give(size_t bytes) { used_ -= bytes; }

 private:
  const size_t total_;
  std::atomic<size_t> used_{0};
};

// The io_context comes after what sessions use: destroying it destroys the
// handlers still queued in it, and with them their sessions, whose
// destructors give their bytes back to the budget.
struct HttpServer::State {
  explicit State(const HttpLimits& limits) : limits(limits), budget(limits.inFlightBytes) {}
  HttpHandlers handlers;
  const HttpLimits limits;
  BodyBudget budget;
  asio::io_context io;
  // The handlers that may take long run on pools of their own, so that the
  // workers stay free to read requests and answer the operators' pages at
  // once. The service's requests may wait on other nodes (a fan-out over
  // shards); those nodes' internal requests to this one never wait on
  // anything, and have their own pool, so that no node's waiting request
  // can hold up the request another node is waiting for.
  std::unique_ptr<asio::thread_pool> servicePool;
  std::unique_ptr<asio::thread_pool> internalPool;
  tcp::acceptor acceptor{io};
  // Waits out a shortage of file descriptors before the next accept.
  asio::steady_timer acceptPause{io};
  bool acceptPaused = false;  // only the accept chain touches it
};

namespace {

constexpr const char* kIdentifyPath = "/klyra";
constexpr const char* kRedirectPath = "/scripts/redirect.php";
constexpr beast::string_view kInternalPrefix = "/internal/";
// The headers handed to the internal handler (in lower case).
constexpr std::string_view kKlyraHeaderPrefix = "x-klyra-";

std::string LowerCase(beast::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The value of key in the query part of target, decoded; empty when absent.
std::string QueryValue(beast::string_view target, beast::string_view key) {
  const size_t question = target.find('?');
  if (question == beast::string_view::npos) return "";
  const std::string query(target.substr(question + 1));
  return FormFieldValue(query, std::string(key)).value_or("");
}

beast::string_view PathOf(beast::string_view target) { return target.substr(0, target.find('?')); }

// How often a body waiting for the budget asks again.
constexpr auto kBudgetRetry = std::chrono::milliseconds(20);

// One connection: read one request, write one answer, close.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, HttpServer::State* state)
      : stream_(std::move(socket)), budgetRetry_(stream_.get_executor()), state_(state) {
    beast::error_code error;
    const tcp::endpoint peer = stream_.socket().remote_endpoint(error);
    if (!error) {
      peerAddress_ = peer.address().to_string();
      record_.peer = peerAddress_ + ":" + std::to_string(peer.port());
    }
  }

  ~Session() {
    state_->budget.Give(charged_);
    // The request's buffers are freed by now; big ones would otherwise stay
    // in the heap, resident, until a later request reuses them.
    if (charged_ >= state_->limits.trimAfterBytes) malloc_trim(0);
  }

  void Start() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(state_->limits.headerBytes));
    parser_->body_limit(state_->limits.bodyBytes);
    stream_.expires_after(std::chrono::seconds(state_->limits.timeoutSeconds));
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

 private:
  // The header, then the body piece by piece: each piece is charged to the
  // budget before the next is read.
  void OnRead(beast::error_code error, size_t) {
    if (error == http::error::end_of_stream || error == beast::error::timeout ||
        error == asio::error::operation_aborted || error == asio::error::connection_reset ||
        error == asio::error::eof) {
      return Close();
    }
    started_ = std::chrono::steady_clock::now();
    if (error == http::error::body_limit) {
      return Refuse(http::status::payload_too_large, "request body too large");
    }
    if (error == http::error::header_limit) {
      return Refuse(http::status::request_header_fields_too_large, "request header too large");
    }
    if (error)
      return Refuse(http::status::bad_request, "malformed HTTP request: " + error.message());
    if (!Charge()) {
      budgetWaitEnd_ =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(state_->limits.budgetWaitMs);
      return WaitForBudget();
    }
    ReadOn();
  }

  void ReadOn() {
    if (parser_->is_done()) return Route(parser_->get());
    http::async_read_some(stream_, buffer_, *parser_,
                          beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

  // Charges the body bytes received since the last charge; false when they
  // do not fit in the budget now.
  bool Charge() {
    const size_t held = parser_->get().body().size();
    if (held <= charged_) return true;
    if (!state_->budget.Take(held - charged_)) return false;
    charged_ = held;
    return true;
  }

  void WaitForBudget() {
    if (Charge()) return ReadOn();
    if (std::chrono::steady_clock::now() >= budgetWaitEnd_) {
      return Refuse(http::status::service_unavailable,
                    "the server is busy with other large requests; ask again",
                    ServiceCode::kServerBusy);
    }
    budgetRetry_.expires_after(kBudgetRetry);
    budgetRetry_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (error) return self->Close();
      self->WaitForBudget();
    });
  }

  void Route(http::request<http::string_body>& request) {
    const beast::string_view path = PathOf(request.target());
    record_.httpMethod = std::string(request.method_string());
    record_.path = std::string(path.substr(0, 128));
    if (path == kIdentifyPath) {
      if (request.method() != http::verb::post) {
        return Refuse(http::status::method_not_allowed, "POST the form field request to /klyra");
      }
      return Offload(
          *state_->servicePool,
          [body = std::move(request.body())](Session& session) mutable {
            return HttpPage{200, "text/xml",
                            session.state_->handlers.identify(std::move(body), session.record_)};
          },
          request.version());
    }
    if (path == kRedirectPath) {
      if (request.method() != http::verb::get) {
        return Refuse(http::status::method_not_allowed, "GET the redirector");
      }
      const std::string clientId = QueryValue(request.target(), "cid");
      record_.operation = Operation::kRedirect;
      record_.outcome = Outcome::kOk;
      record_.clientId = clientId.substr(0, 64);
      return Answer(http::status::ok, "text/plain", state_->handlers.redirect(clientId),
                    request.version());
    }
    if (path.substr(0, kInternalPrefix.size()) == kInternalPrefix && state_->handlers.internal) {
      if (request.method() != http::verb::post) {
        return Refuse(http::status::method_not_allowed, "POST to the internal paths");
      }
      record_.operation = Operation::kInternal;
      InternalRequest internal;
      internal.method = std::string(request.method_string());
      internal.path = std::string(path);
      internal.peerAddress = peerAddress_;
      for (const auto& field : request) {
        std::string name = LowerCase(field.name_string());
        if (name.compare(0, kKlyraHeaderPrefix.size(), kKlyraHeaderPrefix) == 0) {
          internal.klyraHeaders[std::move(name)] = std::string(field.value());
        }
      }
      internal.body = std::move(request.body());
      return Offload(
          *state_->internalPool,
          [internal = std::move(internal)](Session& session) mutable {
            return session.state_->handlers.internal(std::move(internal), session.record_);
          },
          request.version());
    }
    if (request.method() == http::verb::get && state_->handlers.page) {
      if (std::optional<HttpPage> page = state_->handlers.page(std::string(request.target()))) {
        record_.operation = Operation::kStatus;
        record_.outcome = page->status < 400 ? Outcome::kOk : Outcome::kInternalError;
        return Answer(static_cast<http::status>(page->status), page->contentType.c_str(),
                      std::move(page->body), request.version());
      }
    }
    Refuse(http::status::not_found, "no service at " + record_.path);
  }

  // work (Session& to HttpPage) on pool, the answer written back on the
  // connection's strand; nothing else touches the session meanwhile.
  template <typename Work>
  void Offload(asio::thread_pool& pool, Work work, unsigned version) {
    asio::post(pool, [self = shared_from_this(), work = std::move(work), version]() mutable {
      auto page = std::make_shared<HttpPage>(work(*self));
      asio::post(self->stream_.get_executor(), [self, page, version] {
        self->Answer(static_cast<http::status>(page->status), page->contentType.c_str(),
                     std::move(page->body), version);
      });
    });
  }

  // An HTTP-level failure: the status, and an answer document in the body so
  // that a client reading the body learns why.
  void Refuse(http::status status, const std::string& text,
              ServiceCode code = ServiceCode::kBadRequest) {
    record_.outcome = code == ServiceCode::kBadRequest ? Outcome::kRefused : OutcomeOf(code);
    record_.detail = text.substr(0, 200);
    Answer(status, "text/xml", ErrorAnswer(code, text), 11);
  }

  void Answer(http::status status, const char* type, std::string body, unsigned version) {
    record_.status = static_cast<int>(status);
    response_ = std::make_unique<http::response<http::string_body>>(status, version);
    response_->set(http::field::server, "klyra-server");
    response_->set(http::field::content_type, type);
    response_->keep_alive(false);
    response_->body() = std::move(body);
    response_->prepare_payload();
    stream_.expires_after(std::chrono::seconds(state_->limits.timeoutSeconds));
    http::async_write(stream_, *response_,
                      beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
  }

  // Reported before the close, so that a client that saw the answer end
  // finds it counted.
  void OnWrite(beast::error_code, size_t) {
    if (state_->handlers.answered) {
      record_.latencyMs =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_)
              .count();
      state_->handlers.answered(record_);
    }
    Close();
  }

  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::unique_ptr<http::response<http::string_body>> response_;
  asio::steady_timer budgetRetry_;
  std::chrono::steady_clock::time_point budgetWaitEnd_;
  size_t charged_ = 0;  // body bytes taken from the budget
  HttpServer::State* state_;
  std::chrono::steady_clock::time_point started_;
  std::string peerAddress_;  // numeric, without the port
  ExchangeRecord record_;
};

void Log(const HttpServer::State& state, const std::string& line) {
  if (state.handlers.log) state.handlers.log(line);
}

// Accept fails at once, again and again, while the pending connection waits
// and no descriptor is free; such failures pause the accept chain.
bool OutOfDescriptors(const beast::error_code& error) {
  namespace errc = boost::system::errc;
  return error == errc::too_many_files_open || error == errc::too_many_files_open_in_system ||
         error == errc::no_buffer_space || error == errc::not_enough_memory;
}

void Accept(HttpServer::State* state) {
  state->acceptor.async_accept(
      asio::make_strand(state->io), [state](beast::error_code error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !state->acceptor.is_open()) return;
        if (!error) {
          if (state->acceptPaused) {
            state->acceptPaused = false;
            Log(*state, "accepting connections again");
          }
          std::make_shared<Session>(std::move(socket), state)->Start();
        } else if (OutOfDescriptors(error)) {
          // Once per shortage, not once per pause.
          if (!state->acceptPaused) {
            state->acceptPaused = true;
            Log(*state, "cannot accept connections (" + error.message() + "); trying every " +
                            std::to_string(state->limits.acceptPauseMs) + " ms");
          }
          state->acceptPause.expires_after(std::chrono::milliseconds(state->limits.acceptPauseMs));
          state->acceptPause.async_wait([state](beast::error_code waited) {
            if (!waited) Accept(state);
          });
          return;
        }
        Accept(state);
      });
}

}  // namespace

std::string InternalRequest::Header(const std::string& name) const {
  const auto found = klyraHeaders.find(LowerCase(name));
  return found == klyraHeaders.end() ? "" : found->second;
}

HttpServer::HttpServer(const std::string& host, uint16_t port, HttpHandlers handlers,
                       HttpLimits limits)
    : state_(std::make_unique<State>(limits)) {
  if (limits.inFlightBytes < limits.bodyBytes) {
    throw HttpError(HttpErrorCode::kBadLimits,
                    "the in-flight budget must hold at least one largest body");
  }
  state_->handlers = std::move(handlers);
  beast::error_code error;
  const asio::ip::address address = asio::ip::make_address(host, error);
  if (error) {
    throw HttpError(HttpErrorCode::kBadAddress, "cannot listen on " + host + ": not an IP address");
  }
  const tcp::endpoint endpoint(address, port);
  state_->acceptor.open(endpoint.protocol(), error);
  if (!error) state_->acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) state_->acceptor.bind(endpoint, error);
  if (!error) state_->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    throw HttpError(HttpErrorCode::kListen, "cannot listen on " + host + ":" +
                                                std::to_string(port) + ": " + error.message());
  }
  Accept(state_.get());
}

HttpServer::~HttpServer() { Stop(); }

uint16_t HttpServer::Port() const { return state_->acceptor.local_endpoint().port(); }

void HttpServer::Start(int threads) {
  state_->servicePool =
      std::make_unique<asio::thread_pool>(static_cast<size_t>(std::max(1, threads)));
  state_->internalPool =
      std::make_unique<asio::thread_pool>(static_cast<size_t>(std::max(1, threads)));
  for (int i = 0; i < std::max(1, threads); ++i) {
    workers_.emplace_back([state = state_.get()] { state->io.run(); });
  }
}

void HttpServer::Stop() {
  asio::post(state_->io, [state = state_.get()] {
    beast::error_code ignored;
    state->acceptor.close(ignored);
    state->acceptPause.cancel();
  });
  state_->io.stop();
  Wait();
  for (auto* pool : {state_->servicePool.get(), state_->internalPool.get()}) {
    if (pool) pool->join();
  }
}

void HttpServer::Wait() {
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
}

}  // namespace klyra::server
