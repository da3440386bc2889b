// Buffered byte-wise reading and writing on one connected socket. In: a socket
// (not owned, left open), an optional WaitCallback (not owned; must outlive the
// connection) and a time-out switch 0..999; out: the answer's bytes in order.
// Failures raise KRSerializationException / KRTimeoutException by value.
#pragma once

#include <cstdint>

#include "base/progress.h"
#include "platform/socket.h"

namespace klyra {

class SocketConnection {
 public:
  static constexpr int32_t kBufferSize = 2048;

  // timeoutValue 0 waits without time-out; 1 to 999 switch on the platform's
  // short receive time-out (the magnitude is not used).
  SocketConnection(platform::SocketHandle socket, WaitCallback* waitCallback, int32_t timeoutValue);
  SocketConnection(const SocketConnection&) = delete;
  SocketConnection& operator=(const SocketConnection&) = delete;

  // The next byte of the answer. At every receive time-out the wait callback
  // (when there is one) decides whether to wait once more.
  char ReadByte();
  // Queues byte; a full send buffer goes out first.
  void WriteByte(char byte);
  // Sends every queued byte.
  void Flush();

 private:
  void SendAll(int32_t count);

  platform::SocketHandle socket_;
  char receiveBuffer_[kBufferSize];
  int32_t receivePosition_ = 0;
  int32_t receiveCount_ = 0;
  char sendBuffer_[kBufferSize];
  int32_t sendCount_ = 0;
  WaitCallback* waitCallback_;
};

}  // namespace klyra
