/*
 * Opens a connected pair of Unix stream sockets and plays the remote peer on the far one, while
 * the near descriptor is lent out and closed by the destructor.
 */
#include "support/socket_pair.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace klyra::test {

SocketPair::SocketPair() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  near_ = ends[0];
  far_ = ends[1];
}

SocketPair::~SocketPair() {
  ::close(near_);
  CloseFar();
}

void SocketPair::Feed(const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    // send may take part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer into an
    // error instead of SIGPIPE.
    const ssize_t n = ::send(far_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("socket pair: feed failed");
    sent += static_cast<size_t>(n);
  }
}

void SocketPair::EndFeed() { ::shutdown(far_, SHUT_WR); }

void SocketPair::CloseFar() {
  if (far_ >= 0) ::close(far_);
  // Marks the end closed so the destructor does not close it twice.
  far_ = -1;
}

std::string SocketPair::TakeSent() {
  std::string taken;
  char chunk[4096];
  ssize_t n;
  while ((n = ::recv(far_, chunk, sizeof(chunk), MSG_DONTWAIT)) > 0) {
    taken.append(chunk, static_cast<size_t>(n));
  }
  return taken;
}

size_t SocketPair::PendingAtNear() const {
  int pending = 0;
  ::ioctl(near_, FIONREAD, &pending);
  return static_cast<size_t>(pending);
}

}  // namespace klyra::test
