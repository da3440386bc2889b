/*
 * Checks a recording against one known song by sending its fingerprint and the song's id to a
 * selected server. Arguments are checked before any server is contacted, and the match flag is
 * derived from the position in the answer.
 */
#include "client/verify.h"

#include "base/exceptions.h"
#include "base/progress.h"
#include "client/audio_fingerprint.h"
#include "client/operation_guard.h"
#include "client/service_call.h"
#include "identity/user_identity.h"
#include "net/server_selection.h"
#include "protocol/request_documents.h"
#include "protocol/wire_names.h"

namespace klyra {

int32_t RunVerify(const char* songId, ServerAddress& server, const VerifyAudio& audio,
                  ProgressListener* listener, ErrorText& error, int32_t* matched,
                  int32_t* position) {
  // The operation word is spelled this way in every message of Verify.
  return RunGuarded(error, "Verfy", [&]() -> int32_t {
    RequireUsableAudio(audio.samples, audio.count, audio.sampleRate);
    if (songId == nullptr) throw qelvo_klyra::UsageError("song id not set");
    // Must come before the connection, because it rewrites the address that ServiceCall connects
    // to.
    SelectServer(server);
    // Computed before connecting, so that no open connection has to wait for the fingerprint.
    AudioFingerprint fingerprint(audio.samples, audio.count, audio.sampleRate);
    ServiceCall call(server);
    const char* clientId = RequireClientId();
    char identity[kUserIdentitySize];
    BuildUserIdentity(identity);
    WaitCallback wait(listener);
    call.Post(BuildVerifyRequest(identity, clientId, audio.durationMs, audio.offsetMs, songId,
                                 fingerprint.Bytes()),
              &wait, error);
    AnswerDocument document;
    const std::optional<AnswerEnvelope> envelope =
        ReadAnswer(document, call.Body(), SyntaxErrorWord::kParser, error);
    if (!envelope) return kParseError;
    if (envelope->code != 0) return kServerError;
    // Read into a local first, so a missing element leaves both outputs untouched. A position of
    // -1 means no match; 0 already counts as one and sets matched to 1.
    const int32_t where = RequiredNumber(envelope->result.Required(wire::kMatchPosition));
    *position = where;
    *matched = where != -1 ? 1 : 0;
    return kSuccess;
  });
}

}  // namespace klyra
