// The POST exchange's reading of an answer: status line, headers, body.
#include "fed_connection.h"
#include "net/http_post.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  klyra::fuzz::WithFedConnection(data, size, [](klyra::SocketConnection& connection) {
    klyra::ErrorText error;
    std::string body;
    klyra::HttpPost(connection, "A B", body, error);
  });
  return 0;
}
