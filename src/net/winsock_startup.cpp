#include "net/winsock_startup.h"

#include "base/exceptions.h"
#include "base/process_values.h"
#include "platform/console.h"
#include "platform/socket.h"

namespace klyra {
namespace {

void StartOrRaise() {
  if (!platform::StartSockets()) throw qelvo_klyra::NetworkException("WSAStartup()");
}

}  // namespace

WinsockStartup::WinsockStartup() {
  // An exception leaving a static constructor would end the host process
  // while it loads the library; the library stays loaded and its operations
  // report code 8 instead.
  try {
    StartOrRaise();
  } catch (qelvo_klyra::NetworkException& e) {
    platform::WriteDiagnosticLine(e.Message());
  }
  SetClientId(nullptr);
  SetUserIdOverride(nullptr);
}

}  // namespace klyra
