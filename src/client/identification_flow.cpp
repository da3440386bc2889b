/*
 * Takes one identification from raw samples to Song records: the audio is checked, a server
 * selected, the fingerprint built, the connection opened, the request posted and the answer
 * parsed. Between the stages the listener is asked whether to go on, and a refusal ends the run
 * with kCancelled. The client's result list is touched last, so an exit before that step leaves
 * the previous results in place.
 */
#include "client/identification_flow.h"

#include "base/progress.h"
#include "client/audio_fingerprint.h"
#include "client/operation_guard.h"
#include "client/records.h"
#include "client/service_call.h"
#include "identity/user_identity.h"
#include "net/server_selection.h"
#include "protocol/request_documents.h"
#include "protocol/wire_names.h"

namespace klyra {

int32_t IdentifyAudioInternal(const IdentifyAudioRequest& request,
                              const IdentifyClientFields& client) {
  return RunGuarded(client.error, "IdentifyAudioInternal", [&]() -> int32_t {
    RequireUsableAudio(request.samples, request.count, request.sampleRate);
    SelectServer(client.server);
    if (!AskToProceed(client.listener, kStageBegin)) return kCancelled;
    AudioFingerprint fingerprint(request.samples, request.count, request.sampleRate);
    if (!AskToProceed(client.listener, kStageFingerprinted)) return kCancelled;
    ServiceCall call(client.server);
    if (!AskToProceed(client.listener, kStageConnected)) return kCancelled;
    const char* clientId = RequireClientId();
    char identity[kUserIdentitySize];
    BuildUserIdentity(identity);
    WaitCallback wait(client.listener);
    // The code Post returns is not used: unless Post throws, the outcome depends on the listener's
    // next reply and on what ReadAnswer makes of the body.
    call.Post(BuildKlyraRequest(identity, clientId, request.action, request.durationMs,
                                request.offsetMs, fingerprint.Bytes()),
              &wait, client.error);
    if (!AskToProceed(client.listener, kStageAnswered)) return kCancelled;
    AnswerDocument document;
    const std::optional<AnswerEnvelope> envelope =
        ReadAnswer(document, call.Body(), SyntaxErrorWord::kParser, client.error);
    if (!envelope) return kParseError;
    if (envelope->code != 0) return kServerError;
    // Unlike the queries, the identification empties its list before it
    // looks for RESULTLIST.
    ReplaceWithRecords<SongRecord>(client.results, *envelope, wire::kSong, client.server, true);
    return kSuccess;
  });
}

}  // namespace klyra
