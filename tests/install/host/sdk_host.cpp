// A minimal SDK host built against an installed prefix: creates a client,
// prints its version, then identifies a file that does not exist (no network
// is reached) and prints the result code and the error text.
// Usage: sdk_host MISSING_FILE; prints "version V" and "error CODE: TEXT".
#include <cstdio>

#include "SDKKlyra.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MISSING_FILE\n", argv[0]);
    return 2;
  }
  IdentificationClient* client = DllFactory2();
  if (client == nullptr) return 1;
  client->Register("install-test");
  std::printf("version %s\n", client->GetVersion());
  const int32_t code = client->IdentifyAudioFile(argv[1], 1);
  const char* message = client->GetErrorMessage();
  std::printf("error %d: %s\n", static_cast<int>(code), message != nullptr ? message : "");
  client->Release();
  return 0;
}
