#include <winsock2.h>

#include <cstring>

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

SocketHandle OpenTcpSocket() {
  const SOCKET created = ::socket(AF_INET, SOCK_STREAM, 0);
  return created == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(created);
}

bool ResolveIPv4(const char* host, uint8_t address[4]) {
  const hostent* entry = gethostbyname(host);
  if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_length != 4 ||
      entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) {
    return false;
  }
  std::memcpy(address, entry->h_addr_list[0], 4);
  return true;
}

bool Connect(SocketHandle socket, const uint8_t address[4], uint16_t port) {
  sockaddr_in target;
  std::memset(&target, 0, sizeof(target));
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  std::memcpy(&target.sin_addr, address, 4);
  return ::connect(Native(socket), reinterpret_cast<const sockaddr*>(&target), sizeof(target)) !=
         SOCKET_ERROR;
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

int32_t Send(SocketHandle socket, const char* bytes, int32_t count) {
  return ::send(Native(socket), bytes, count, 0);
}

void CloseSocket(SocketHandle socket) { closesocket(Native(socket)); }

}  // namespace klyra::platform
