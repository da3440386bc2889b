/*
 * Runs one HTTP exchange as a chain of asynchronous steps, connect, write and read, on an
 * io_context that lives for this call only, so that a blocking caller still gets a time limit. A
 * step that fails starts no further one, io.run returns and the caller gets nothing; a complete
 * answer is returned whatever its status.
 */
#include "server/cluster/peer_exchange.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace klyra::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::optional<PeerAnswer> ExchangeWithPeer(const HostPort& peer, const PeerRequest& request,
                                           std::chrono::milliseconds deadline) {
  asio::io_context io;
  beast::error_code error;
  // Resolving is synchronous and precedes the deadline, so its time is not counted in it.
  const tcp::resolver::results_type endpoints =
      tcp::resolver(io).resolve(peer.host, std::to_string(peer.port), error);
  if (error) return std::nullopt;

  http::request<http::string_body> message{http::string_to_verb(request.method), request.target,
                                           11};
  message.set(http::field::host, peer.host);
  for (const auto& [name, value] : request.headers) message.set(name, value);
  if (!request.contentType.empty()) message.set(http::field::content_type, request.contentType);
  message.body() = request.body;
  // Derives Content-Length from the body, so the body must be set first.
  message.prepare_payload();

  beast::tcp_stream stream(io);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Answers between nodes are candidate lists and short texts.
  parser.body_limit(16 * 1024 * 1024);
  bool answered = false;
  // One deadline for connecting, writing and reading.
  stream.expires_after(deadline);
  // The handlers capture locals by reference; io.run below finishes them before this function
  // returns.
  stream.async_connect(endpoints, [&](beast::error_code connected, const tcp::endpoint&) {
    if (connected) return;
    http::async_write(stream, message, [&](beast::error_code written, size_t) {
      if (written) return;
      http::async_read(stream, buffer, parser,
                       [&](beast::error_code read, size_t) { answered = !read; });
    });
  });
  io.run();
  if (!answered) return std::nullopt;
  return PeerAnswer{static_cast<int>(parser.get().result_int()), std::move(parser.get().body())};
}

}  // namespace klyra::server
