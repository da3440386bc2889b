/*
 * Carries one exchange with the service: construction opens the connection, Post sends a document
 * over it and fills the body, and ReadAnswer turns that body into an envelope. Body() is therefore
 * read after Post.
 */
#include "client/service_call.h"

#include "base/exceptions.h"
#include "base/process_values.h"
#include "base/result_code.h"
#include "net/http_post.h"
#include "net/socket_connection.h"

namespace klyra {
namespace {

// Every service connection switches the short receive time-out on.
constexpr int32_t kServiceTimeoutValue = 500;

}  // namespace

ServiceCall::ServiceCall(const ServerAddress& server)
    : socket_(ConnectToHost(server.Host(), server.Port())) {}

int32_t ServiceCall::Post(const std::string& document, WaitCallback* wait, ErrorText& error) {
  SocketConnection connection(socket_.get(), wait, kServiceTimeoutValue);
  return HttpPost(connection, document, body_, error);
}

std::optional<AnswerEnvelope> ReadAnswer(AnswerDocument& document, const std::string& body,
                                         SyntaxErrorWord word, ErrorText& error) {
  const std::optional<AnswerElement> root = document.Parse(body, word, error);
  // An empty result means the body did not parse; a nonzero CODE still yields an envelope, which
  // callers must check.
  if (!root) return std::nullopt;
  return ReadEnvelope(*root);
}

// Throws instead of returning null, so it belongs inside RunGuarded, which turns the exception
// into kUsageError.
const char* RequireClientId() {
  const char* id = ClientId();
  if (id == nullptr) throw qelvo_klyra::UsageError("client id not set");
  return id;
}

}  // namespace klyra
