// The chunked body decoder on its own, from the first chunk-size line on.
#include "fed_connection.h"
#include "net/redirector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  klyra::fuzz::WithFedConnection(data, size, [](klyra::SocketConnection& connection) {
    std::string body;
    klyra::ReadChunkedBody(connection, body);
  });
  return 0;
}
