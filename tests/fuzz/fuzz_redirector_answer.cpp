// A redirector's whole answer: headers, chunked or Content-Length body, and
// the host and port taken from it into a client-sized and a song-sized field.
#include "fed_connection.h"
#include "net/redirector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  klyra::fuzz::WithFedConnection(data, size, [](klyra::SocketConnection& connection) {
    std::string body;
    if (klyra::ReadRedirectorAnswer(connection, body) != klyra::RedirectorAnswer::kBody) return;
    char clientHost[128] = "default";
    char songHost[8] = "old";
    int32_t port = 80;
    klyra::ApplyRedirectorBody(body, clientHost, sizeof(clientHost), port);
    klyra::ApplyRedirectorBody(body, songHost, sizeof(songHost), port);
  });
  return 0;
}
