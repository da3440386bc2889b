// getaddrinfo and freeaddrinfo come from ws2_32 itself from Windows XP on;
// below 0x0501 the headers would put a fallback of their own in its place.
#ifdef _WIN32
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0501
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0501
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <string>

#include "platform/address_connect.h"
#include "platform/socket.h"

namespace klyra::platform {

ConnectResult ConnectByName(const char* host, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host, service.c_str(), &hints, &found) != 0 || found == nullptr) {
    return {ConnectStatus::kNotResolved, kInvalidSocket};
  }
  ConnectResult result{ConnectStatus::kNoSocket, kInvalidSocket};
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    SocketHandle socket = kInvalidSocket;
    const ConnectStatus status = ConnectToAddress(*entry, socket);
    if (status == ConnectStatus::kNoSocket) continue;
    result = {status, socket};
    if (status == ConnectStatus::kConnected) break;
  }
  freeaddrinfo(found);
  return result;
}

}  // namespace klyra::platform
