#include "net/server_selection.h"

#include <string>

#include "base/exceptions.h"
#include "base/process_values.h"
#include "base/progress.h"
#include "net/connect.h"
#include "net/deadline_listener.h"
#include "net/redirector.h"
#include "net/service_settings.h"
#include "net/socket_connection.h"
#include "net/url_encode.h"
#include "platform/console.h"

namespace klyra {
namespace {

// Any value from 1 to 999 switches on the short receive time-out, at which
// the deadline below is checked.
constexpr int32_t kTimeoutSwitch = 500;

void SendQuery(SocketConnection& connection, const char* redirectorHost, const char* clientId) {
  std::string query = "GET /scripts/redirect.php?name=kly_http&cid=";
  query += UrlEncode(clientId, std::char_traits<char>::length(clientId));
  query += " HTTP/1.1\r\nHost:";
  query += redirectorHost;
  query += "\r\n\r\n";
  for (char byte : query) connection.WriteByte(byte);
  connection.Flush();
}

bool Exchange(SocketConnection& connection, const char* redirectorHost, const char* clientId,
              char* host, size_t hostRoom, int32_t& port) {
  SendQuery(connection, redirectorHost, clientId);
  std::string body;
  switch (ReadRedirectorAnswer(connection, body)) {
    case RedirectorAnswer::kNoLength:
      platform::WriteDiagnosticLine(
          "Transfer-Encoding is NOT  chunked and Content-Length undefined; redirect failed");
      return false;
    case RedirectorAnswer::kRefused:
      platform::WriteDiagnosticLine("invalid redirector answer; redirect failed");
      return false;
    case RedirectorAnswer::kBody:
      break;
  }
  switch (ApplyRedirectorBody(body, host, hostRoom, port)) {
    case RedirectorTarget::kHostTooLong:
      platform::WriteDiagnosticLine("redirector host does not fit; redirect failed");
      return false;
    case RedirectorTarget::kHostOnly:
      // The copy stopped at the body's end, whose terminator is not printed.
      platform::WriteDiagnosticLine("redirect failure 1 *ptr==");
      return true;
    case RedirectorTarget::kHostAndPort:
      break;
  }
  return true;
}

}  // namespace

void SelectServer(char* host, size_t hostRoom, int32_t& port) {
  const ServiceSettings& settings = CurrentSettings();
  if (QueryRedirector4ServerInternal(settings.redirectorHost1, settings.redirectorPort1, host,
                                     hostRoom, port)) {
    return;
  }
  if (QueryRedirector4ServerInternal(settings.redirectorHost2, settings.redirectorPort2, host,
                                     hostRoom, port)) {
    return;
  }
  platform::WriteDiagnosticLine("all redirectors failed, using default server");
}

bool QueryRedirector4ServerInternal(const char* redirectorHost, int32_t redirectorPort, char* host,
                                    size_t hostRoom, int32_t& port) {
  platform::SocketHandle socket;
  try {
    socket = ConnectToHost(redirectorHost, redirectorPort);
  } catch (qelvo_klyra::NetworkException&) {
    platform::WriteDiagnosticLine("could not connect to redirector; redirect failed");
    return false;
  }
  ScopedSocket owner(socket);
  // The redirector gets a bounded wait: a silent one fails the query so that
  // the next redirector is tried, instead of holding the caller for ever.
  DeadlineListener deadline(CurrentSettings().redirectorWaitMs);
  WaitCallback wait(&deadline);
  SocketConnection connection(owner.get(), &wait, kTimeoutSwitch);
  const char* clientId = ClientId();
  if (clientId == nullptr) {
    platform::WriteDiagnosticLine("client ID not set, QueryRedirector4ServerInternal() failed");
    return false;
  }
  try {
    return Exchange(connection, redirectorHost, clientId, host, hostRoom, port);
  } catch (qelvo_klyra::KRTimeoutException&) {
    platform::WriteDiagnosticLine("redirector did not answer in time; redirect failed");
    return false;
  }
}

}  // namespace klyra
