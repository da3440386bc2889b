// Opening a TCP connection to a host and port, and closing it again. In: a
// host name or dotted IPv4 text (not kept) and a port of which the low 16 bits
// count; out: a connected socket that the caller owns (ScopedSocket closes it).
#pragma once

#include <cstdint>

#include "platform/socket.h"

namespace klyra {

// Creates a socket, resolves host to its first IPv4 address and connects.
// Raises qelvo_klyra::NetworkException "could not create socket", "could not
// resolve host" or "connect() failed"; no socket stays open after a failure.
platform::SocketHandle ConnectToHost(const char* host, int32_t port);

// Owns a socket handle and closes it on destruction, on every path.
class ScopedSocket {
 public:
  explicit ScopedSocket(platform::SocketHandle socket) : socket_(socket) {}
  ~ScopedSocket();
  ScopedSocket(const ScopedSocket&) = delete;
  ScopedSocket& operator=(const ScopedSocket&) = delete;

  platform::SocketHandle get() const { return socket_; }
  // Gives the handle up without closing it.
  platform::SocketHandle release() {
    const platform::SocketHandle socket = socket_;
    socket_ = platform::kInvalidSocket;
    return socket;
  }

 private:
  platform::SocketHandle socket_;
};

}  // namespace klyra
