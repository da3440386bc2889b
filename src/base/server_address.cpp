/*
 * Stores a host name in a fixed buffer, checking its length against the room before each write.
 */
#include "base/server_address.h"

#include <cstring>

#include "base/exceptions.h"

namespace klyra {

ServerAddress::ServerAddress(const char* host, int32_t port, size_t room)
    : host_(), room_(room < kHostSize ? room : kHostSize), port_(port) {
  if (!SetHost(host, std::strlen(host))) {
    throw qelvo_klyra::UsageError("server host does not fit");
  }
}

// A host of 11 characters gets room 12, so a later SetHost on the copy takes at most 11.
ServerAddress ServerAddress::Fitted() const {
  return ServerAddress(host_, port_, std::strlen(host_) + 1);
}

bool ServerAddress::Fits(const char* host) { return std::strlen(host) < kHostSize; }

bool ServerAddress::SetHost(const char* text, size_t length) {
  // Equal is refused too, to leave a place for the terminator: room 128 takes up to 127
  // characters.
  if (length >= room_) return false;
  std::memcpy(host_, text, length);
  host_[length] = '\0';
  return true;
}

}  // namespace klyra
