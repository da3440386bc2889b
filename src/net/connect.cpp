#include "net/connect.h"

#include "base/exceptions.h"
#include "net/winsock_startup.h"

namespace klyra {
namespace {

// Defined in this file so that every binary that can connect also starts
// sockets while it loads.
const WinsockStartup startup;

}  // namespace

platform::SocketHandle ConnectToHost(const char* host, int32_t port) {
  using qelvo_klyra::NetworkException;
  const platform::SocketHandle socket = platform::OpenTcpSocket();
  if (socket == platform::kInvalidSocket) throw NetworkException("could not create socket");
  ScopedSocket owner(socket);
  uint8_t address[4];
  if (!platform::ResolveIPv4(host, address)) throw NetworkException("could not resolve host");
  if (!platform::Connect(socket, address, static_cast<uint16_t>(port & 0xFFFF))) {
    throw NetworkException("connect() failed");
  }
  return owner.release();
}

ScopedSocket::~ScopedSocket() {
  if (socket_ != platform::kInvalidSocket) platform::CloseSocket(socket_);
}

}  // namespace klyra
