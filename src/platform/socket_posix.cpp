#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/address_connect.h"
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

ConnectStatus ConnectToAddress(const addrinfo& address, SocketHandle& socket) {
  const int fd = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (fd < 0) return ConnectStatus::kNoSocket;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0 ||
      (errno == EINTR && FinishInterruptedConnect(fd))) {
    socket = SocketHandle{fd};
    return ConnectStatus::kConnected;
  }
  ::close(fd);
  return ConnectStatus::kFailed;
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

SendResult Send(SocketHandle socket, const char* bytes, int32_t count) {
  bool waited = false;
  for (;;) {
    // MSG_NOSIGNAL: a peer that has gone away is an error code, not SIGPIPE.
    // MSG_DONTWAIT: a full buffer is waited for below, for a bounded time.
    const ssize_t sent =
        ::send(Descriptor(socket), bytes, static_cast<size_t>(count), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) return {SendStatus::kSent, static_cast<int32_t>(sent)};
    if (sent < 0 && errno == EINTR) continue;
    if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return {SendStatus::kFailed, 0};
    if (waited) return {SendStatus::kTimedOut, 0};
    pollfd entry{Descriptor(socket), POLLOUT, 0};
    if (::poll(&entry, 1, kSendWaitMs) < 0 && errno != EINTR) return {SendStatus::kFailed, 0};
    // Room or not, one more try tells which; a second full buffer is the
    // time-out.
    waited = true;
  }
}

void CloseSocket(SocketHandle socket) { ::close(Descriptor(socket)); }

}  // namespace klyra::platform
