#include "net/socket_connection.h"

#include "base/exceptions.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace klyra {

using qelvo_klyra::KRSerializationException;
using qelvo_klyra::KRTimeoutException;

SocketConnection::SocketConnection(platform::SocketHandle socket, WaitCallback* waitCallback,
                                   int32_t timeoutValue)
    : socket_(socket), waitCallback_(waitCallback), lastAskMs_(platform::MonotonicMilliseconds()) {
  if (timeoutValue == 0) return;
  if (!platform::SetShortReceiveTimeout(socket_)) {
    platform::WriteDiagnosticLine("setsockopt failed");
  }
}

char SocketConnection::ReadByte() {
  if (receivePosition_ < receiveCount_) return receiveBuffer_[receivePosition_++];
  for (;;) {
    const platform::ReceiveResult result = platform::Receive(socket_, receiveBuffer_, kBufferSize);
    receiveCount_ = result.count;
    receivePosition_ = 0;
    switch (result.status) {
      case platform::ReceiveStatus::kData:
        receivePosition_ = 1;
        if (waitCallback_ != nullptr) {
          const int64_t now = platform::MonotonicMilliseconds();
          if (now - lastAskMs_ >= kFlowingAskMs) AskToKeepWaiting(now, "read()");
        }
        return receiveBuffer_[0];
      case platform::ReceiveStatus::kTimedOut:
        AskToKeepWaiting(platform::MonotonicMilliseconds(), "read()");
        break;
      case platform::ReceiveStatus::kClosed:
      case platform::ReceiveStatus::kFailed:
        throw KRSerializationException("Socket read error");
    }
  }
}

void SocketConnection::AskToKeepWaiting(int64_t now, const char* call) {
  lastAskMs_ = now;
  if (waitCallback_ != nullptr && !waitCallback_->KeepWaiting()) throw KRTimeoutException(call);
}

void SocketConnection::WriteByte(char byte) {
  if (sendCount_ == kBufferSize) SendAll(kBufferSize);
  sendBuffer_[sendCount_++] = byte;
}

void SocketConnection::Flush() {
  if (sendCount_ > 0) SendAll(sendCount_);
}

void SocketConnection::SendAll(int32_t count) {
  // The queue counts as sent only once every byte is accepted.
  for (int32_t sent = 0; sent < count;) {
    const platform::SendResult result = platform::Send(socket_, sendBuffer_ + sent, count - sent);
    switch (result.status) {
      case platform::SendStatus::kSent:
        sent += result.count;
        if (waitCallback_ != nullptr) {
          const int64_t now = platform::MonotonicMilliseconds();
          if (now - lastAskMs_ >= kFlowingAskMs) AskToKeepWaiting(now, "send()");
        }
        break;
      case platform::SendStatus::kTimedOut:
        // A peer that stops reading is waited for as a silent one is.
        AskToKeepWaiting(platform::MonotonicMilliseconds(), "send()");
        break;
      case platform::SendStatus::kFailed:
        throw KRSerializationException("Socket write error");
    }
  }
  sendCount_ = 0;
}

}  // namespace klyra
