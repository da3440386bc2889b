// Opening a TCP connection to a host and port, and closing it again. In: a
// host name, dotted IPv4 or IPv6 text without brackets (not kept) and a port
// of which the low 16 bits count; out: a connected socket that the caller owns
// (ScopedSocket closes it).
#pragma once

#include <cstdint>

#include "platform/socket.h"

namespace klyra {

// Resolves host (IPv4 and IPv6) and connects to its addresses in turn until
// one accepts. Raises qelvo_klyra::NetworkException "could not resolve host",
// "could not create socket" (for none of its addresses) or "connect() failed"
// (by none of them); no socket stays open after a failure.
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
