// Running socket-reading code on fuzz input: the bytes are fed into one end of
// a local socket pair whose writing then ends, and the code reads the other
// end through a real SocketConnection. In: the input; out: nothing. A read
// past the input's end raises "Socket read error", which is expected here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/exceptions.h"
#include "net/socket_connection.h"
#include "support/socket_pair.h"

namespace klyra::fuzz {

// Larger inputs would not fit the socket's buffer before reading starts.
constexpr size_t kMaxFedBytes = 64 * 1024;

template <typename Reader>
void WithFedConnection(const uint8_t* data, size_t size, Reader&& reader) {
  if (size > kMaxFedBytes) return;
  test::SocketPair pair;
  pair.Feed(std::string(reinterpret_cast<const char*>(data), size));
  pair.EndFeed();
  SocketConnection connection(pair.Near(), nullptr, 0);
  try {
    reader(connection);
  } catch (qelvo_klyra::KRSerializationException&) {
  }
}

}  // namespace klyra::fuzz
