/*
 * Checks that a freshly selected server answers for the registered client id, judging only the
 * CODE of the reply. The selection works on the caller's own address, so the server it settles on
 * stays with the client after the ping, even a failed one.
 */
#include "client/ping.h"

#include "base/progress.h"
#include "client/operation_guard.h"
#include "client/service_call.h"
#include "net/server_selection.h"
#include "protocol/request_documents.h"

namespace klyra {

int32_t RunPing(ServerAddress& server, ProgressListener* listener, ErrorText& error) {
  return RunGuarded(error, "Ping", [&]() -> int32_t {
    // The document needs a client id: refused before anything is sent.
    const char* clientId = RequireClientId();
    SelectServer(server);
    ServiceCall call(server);
    WaitCallback wait(listener);
    call.Post(BuildPingRequest(clientId), &wait, error);
    AnswerDocument document;
    const std::optional<AnswerEnvelope> envelope =
        ReadAnswer(document, call.Body(), SyntaxErrorWord::kParser, error);
    if (!envelope) return kParseError;
    return envelope->code == 0 ? kSuccess : kServerError;
  });
}

}  // namespace klyra
