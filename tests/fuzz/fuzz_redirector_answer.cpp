// A redirector's whole answer: headers, chunked or Content-Length body, and
// the host and port taken from it into a client-sized and a song-sized field.
#include "fed_connection.h"
#include "net/redirector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  klyra::fuzz::WithFedConnection(data, size, [](klyra::SocketConnection& connection) {
    std::string body;
    if (klyra::ReadRedirectorAnswer(connection, body) != klyra::RedirectorAnswer::kBody) return;
    klyra::ServerAddress client("default", 80);
    klyra::ServerAddress song("old", 80, 8);
    klyra::ApplyRedirectorBody(body, client);
    klyra::ApplyRedirectorBody(body, song);
  });
  return 0;
}
