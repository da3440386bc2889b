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
  // How often the wait callback is asked while bytes keep coming: as often as
  // the POSIX receive time-out (100 ms) asks it while the peer is silent.
  static constexpr int64_t kFlowingAskMs = 100;

  // timeoutValue 0 waits without time-out; 1 to 999 switch on the platform's
  // short receive time-out (the magnitude is not used).
  SocketConnection(platform::SocketHandle socket, WaitCallback* waitCallback, int32_t timeoutValue);
  SocketConnection(const SocketConnection&) = delete;
  SocketConnection& operator=(const SocketConnection&) = delete;

  // The next byte of the answer. At every receive time-out the wait callback
  // (when there is one) decides whether to wait once more; while bytes keep
  // coming it is asked too, at least every kFlowingAskMs, so that a peer
  // trickling its answer cannot outlast the operation's wait.
  char ReadByte();
  // Queues byte; a full send buffer goes out first.
  void WriteByte(char byte);
  // Sends every queued byte. While the peer takes no bytes the wait callback
  // (when there is one) is asked every platform::kSendWaitMs whether to wait
  // once more, and while bytes go out at least every kFlowingAskMs, as for
  // reading: a peer that stops or slows its reading cannot outlast the
  // operation's wait. Without a callback the send waits as long as the peer.
  void Flush();

 private:
  void SendAll(int32_t count);
  // Asks the wait callback; raises KRTimeoutException with call (the
  // waiting system call's name) when it says stop. Both directions share the
  // time of the last ask.
  void AskToKeepWaiting(int64_t now, const char* call);

  platform::SocketHandle socket_;
  char receiveBuffer_[kBufferSize];
  int32_t receivePosition_ = 0;
  int32_t receiveCount_ = 0;
  char sendBuffer_[kBufferSize];
  int32_t sendCount_ = 0;
  WaitCallback* waitCallback_;
  int64_t lastAskMs_;
};

}  // namespace klyra
