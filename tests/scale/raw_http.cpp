/*
 * Speaks HTTP over plain blocking sockets. Exchange connects, sends the whole request and reads
 * until the server closes, so it suits servers that close after answering; RedirectTarget builds
 * on it. Failures come back as -1 or an empty string, not as exceptions.
 */
#include "raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/url_encode.h"
#include "protocol/request_documents.h"

namespace klyra::test {

int ConnectLoopback(uint16_t port, std::chrono::milliseconds limit) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  timeval timeout{};
  // The limit is split into whole seconds and microseconds: 1500 ms gives 1 and 500000.
  timeout.tv_sec = static_cast<time_t>(limit.count() / 1000);
  timeout.tv_usec = static_cast<suseconds_t>(limit.count() % 1000 * 1000);
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(socket);
    return -1;
  }
  return socket;
}

std::string PingRequestBytes(const std::string& clientId) {
  const std::string document = BuildPingRequest(clientId.c_str());
  // Encoded first, because Content-Length must count the encoded bytes.
  const std::string body = "request=" + UrlEncode(document.data(), document.size());
  return "POST /klyra HTTP/1.0\r\nContent-Type:application/x-www-form-urlencoded\r\n"
         "Content-Length:" +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string ReadAll(int socket) {
  std::string answer;
  char buffer[4096];
  for (;;) {
    const ssize_t got = recv(socket, buffer, sizeof(buffer), 0);
    // A time-out ends here too, and what was read so far is dropped, so a partial answer never
    // looks complete.
    if (got < 0) return "";
    if (got == 0) return answer;
    answer.append(buffer, static_cast<size_t>(got));
  }
}

std::string Exchange(uint16_t port, const std::string& request, std::chrono::milliseconds limit) {
  const int socket = ConnectLoopback(port, limit);
  if (socket < 0) return "";
  std::string answer;
  // With MSG_NOSIGNAL a closed connection makes send fail instead of raising SIGPIPE, which would
  // kill the test. A short send counts as failure.
  if (send(socket, request.data(), request.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(request.size())) {
    answer = ReadAll(socket);
  }
  close(socket);
  return answer;
}

std::string RedirectTarget(uint16_t port, const std::string& clientId) {
  const std::string answer =
      Exchange(port, "GET /scripts/redirect.php?name=kly_http&cid=" + clientId +
                         " HTTP/1.1\r\nHost:127.0.0.1\r\n\r\n");
  const size_t body = answer.find("\r\n\r\n");
  if (body == std::string::npos) return "";
  std::string target = answer.substr(body + 4);
  const size_t lineFeed = target.find('\n');
  if (lineFeed == std::string::npos) return "";
  target[lineFeed] = ':';
  return target;
}

}  // namespace klyra::test
