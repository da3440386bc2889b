#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/socket.h"

namespace klyra::platform {
namespace {

int Descriptor(SocketHandle socket) { return static_cast<int>(socket); }

// A connect interrupted by a signal goes on in the background; wait for it to
// finish and fetch its outcome instead of calling connect again.
bool FinishInterruptedConnect(int fd) {
  pollfd entry{fd, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&entry, 1, -1);
  } while (ready < 0 && errno == EINTR);
  if (ready != 1) return false;
  int error = 0;
  socklen_t size = sizeof(error);
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

}  // namespace

const int32_t kShortReceiveTimeoutMs = 100;

bool StartSockets() { return true; }

SocketHandle OpenTcpSocket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  return fd < 0 ? kInvalidSocket : SocketHandle{fd};
}

bool ResolveIPv4(const char* host, uint8_t address[4]) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  const bool usable = found->ai_family == AF_INET && found->ai_addr != nullptr &&
                      found->ai_addrlen == sizeof(sockaddr_in);
  if (usable) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    std::memcpy(address, &in->sin_addr, 4);
  }
  freeaddrinfo(found);
  return usable;
}

bool Connect(SocketHandle socket, const uint8_t address[4], uint16_t port) {
  sockaddr_in target;
  std::memset(&target, 0, sizeof(target));
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  std::memcpy(&target.sin_addr, address, 4);
  const int fd = Descriptor(socket);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0) {
    return true;
  }
  return errno == EINTR && FinishInterruptedConnect(fd);
}

bool SetShortReceiveTimeout(SocketHandle socket) {
  timeval interval{};
  interval.tv_sec = 0;
  interval.tv_usec = kShortReceiveTimeoutMs * 1000;
  return setsockopt(Descriptor(socket), SOL_SOCKET, SO_RCVTIMEO, &interval, sizeof(interval)) == 0;
}

ReceiveResult Receive(SocketHandle socket, char* buffer, int32_t room) {
  for (;;) {
    const ssize_t received = ::recv(Descriptor(socket), buffer, static_cast<size_t>(room), 0);
    if (received > 0) return {ReceiveStatus::kData, static_cast<int32_t>(received)};
    if (received == 0) return {ReceiveStatus::kClosed, 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReceiveStatus::kTimedOut, 0};
    return {ReceiveStatus::kFailed, 0};
  }
}

int32_t Send(SocketHandle socket, const char* bytes, int32_t count) {
  for (;;) {
    // MSG_NOSIGNAL: a peer that has gone away is an error code, not SIGPIPE.
    const ssize_t sent =
        ::send(Descriptor(socket), bytes, static_cast<size_t>(count), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    return static_cast<int32_t>(sent);
  }
}

void CloseSocket(SocketHandle socket) { ::close(Descriptor(socket)); }

}  // namespace klyra::platform
