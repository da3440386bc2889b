// A server's address as the SDK keeps it: the host name in a field of fixed
// room (terminator included, at most kHostSize characters) and the port. In: a
// host text (copied); out: the host, valid until this address next changes.
// A plain value, used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace klyra {

class ServerAddress {
 public:
  // Room of the widest host field (settings and clients), terminator included.
  static constexpr size_t kHostSize = 128;

  // host must fit room (its length below room); room is at most kHostSize.
  // A host that does not fit raises UsageError.
  ServerAddress(const char* host, int32_t port, size_t room = kHostSize);

  // The same address in a field whose room is its host's length plus the
  // terminator: a later server selection may only write a host that fits.
  ServerAddress Fitted() const;

  // Whether a zero-terminated host fits a field of room kHostSize.
  static bool Fits(const char* host);

  const char* Host() const { return host_; }
  int32_t Port() const { return port_; }
  size_t Room() const { return room_; }

  // Replaces the host with the length characters at text; false, changing
  // nothing, when they do not fit the room.
  bool SetHost(const char* text, size_t length);
  void SetPort(int32_t port) { port_ = port; }

 private:
  char host_[kHostSize];
  size_t room_;
  int32_t port_;
};

}  // namespace klyra
