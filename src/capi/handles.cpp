#include "capi/handles.h"

#include <cstring>

namespace klyra::capi {
namespace {

// The texts of the SDK's connection failures (net/connect.h) that an address
// helps a person act on.
bool NamesFailedConnection(const char* text) {
  return std::strstr(text, "connect() failed") != nullptr ||
         std::strstr(text, "could not resolve host") != nullptr;
}

}  // namespace

int32_t HandleError::NoteAddress(int32_t code, const char* tableText, const char* host,
                                 int32_t port) {
  if (code != KLYRA_NETWORK_ERROR || tableText == nullptr || !NamesFailedConnection(tableText)) {
    return code;
  }
  // An IPv6 literal is written in brackets, as people write it with a port.
  const bool ipv6 = std::strchr(host, ':') != nullptr;
  std::string address = ipv6 ? "[" + std::string(host) + "]" : std::string(host);
  Override(std::string(tableText) + " (" + address + ":" + std::to_string(port & 0xFFFF) + ")",
           tableText);
  return code;
}

}  // namespace klyra::capi
