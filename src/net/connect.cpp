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
  const platform::ConnectResult result =
      platform::ConnectByName(host, static_cast<uint16_t>(port & 0xFFFF));
  switch (result.status) {
    case platform::ConnectStatus::kConnected:
      return result.socket;
    case platform::ConnectStatus::kNotResolved:
      throw NetworkException("could not resolve host");
    case platform::ConnectStatus::kNoSocket:
      throw NetworkException("could not create socket");
    case platform::ConnectStatus::kFailed:
      break;
  }
  throw NetworkException("connect() failed");
}

ScopedSocket::~ScopedSocket() {
  if (socket_ != platform::kInvalidSocket) platform::CloseSocket(socket_);
}

}  // namespace klyra
