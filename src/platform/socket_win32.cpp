// getaddrinfo and freeaddrinfo come from ws2_32 itself from Windows XP on;
// below 0x0501 the headers would put a fallback of their own in its place.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0501
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0501
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/address_connect.h"
#include "platform/socket.h"

namespace klyra::platform {
namespace {

SOCKET Native(SocketHandle socket) { return static_cast<SOCKET>(socket); }

}  // namespace

// The option value below, read by Windows Sockets as milliseconds.
const int32_t kShortReceiveTimeoutMs = 1;

bool StartSockets() {
  WSADATA data;
  return WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

ConnectStatus ConnectToAddress(const addrinfo& address, SocketHandle& socket) {
  const SOCKET created = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (created == INVALID_SOCKET) return ConnectStatus::kNoSocket;
  if (::connect(created, address.ai_addr, static_cast<int>(address.ai_addrlen)) != SOCKET_ERROR) {
    socket = static_cast<SocketHandle>(created);
    return ConnectStatus::kConnected;
  }
  closesocket(created);
  return ConnectStatus::kFailed;
}

bool SetShortReceiveTimeout(SocketHandle socket) {
  // Eight bytes holding 1 and 0; Windows Sockets takes the first four as the
  // time-out in milliseconds.
  const int32_t value[2] = {1, 0};
  return setsockopt(Native(socket), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(value),
                    sizeof(value)) != SOCKET_ERROR;
}

ReceiveResult Receive(SocketHandle socket, char* buffer, int32_t room) {
  const int received = ::recv(Native(socket), buffer, room, 0);
  if (received > 0) return {ReceiveStatus::kData, received};
  if (received == 0) return {ReceiveStatus::kClosed, 0};
  if (WSAGetLastError() == WSAETIMEDOUT) return {ReceiveStatus::kTimedOut, 0};
  return {ReceiveStatus::kFailed, 0};
}

SendResult Send(SocketHandle socket, const char* bytes, int32_t count) {
  // Windows Sockets leaves a socket whose send timed out (SO_SNDTIMEO) in an
  // undefined state, so the wait for room is a select on the write set; a
  // writable stream socket takes a send of the connection's buffer size.
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(Native(socket), &writable);
  timeval wait{0, kSendWaitMs * 1000};
  const int ready = ::select(0, nullptr, &writable, nullptr, &wait);
  if (ready == 0) return {SendStatus::kTimedOut, 0};
  if (ready == SOCKET_ERROR) return {SendStatus::kFailed, 0};
  const int sent = ::send(Native(socket), bytes, count, 0);
  if (sent > 0) return {SendStatus::kSent, sent};
  return {SendStatus::kFailed, 0};
}

void CloseSocket(SocketHandle socket) { closesocket(Native(socket)); }

}  // namespace klyra::platform
