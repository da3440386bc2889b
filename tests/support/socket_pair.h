// Two connected local stream sockets for tests and fuzz targets: the code
// under test reads and writes one end, the test feeds and inspects the other.
// Both ends are owned and closed here (POSIX only).
#pragma once

#include <cstddef>
#include <string>

#include "platform/socket.h"

namespace klyra::test {

class SocketPair {
 public:
  SocketPair();
  ~SocketPair();
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;

  // The end handed to the code under test.
  platform::SocketHandle Near() const { return near_; }

  // Writes bytes into the far end (they must fit the socket's buffer).
  void Feed(const std::string& bytes);
  // Ends the far end's writing: the near end then reads end of stream.
  void EndFeed();
  // Closes the far end altogether.
  void CloseFar();
  // Everything that has arrived at the far end so far, without waiting.
  std::string TakeSent();
  // Bytes waiting unread at the near end.
  size_t PendingAtNear() const;

 private:
  int near_ = -1;
  int far_ = -1;
};

}  // namespace klyra::test
