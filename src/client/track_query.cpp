/*
 * Asks the server for an album's songs and turns each SONG element of the answer into a
 * TrackRecord. The work runs inside RunGuarded, which is where a missing client id or a missing
 * answer element arrives as an exception; other failures return their own code.
 */
#include "client/track_query.h"

#include "client/operation_guard.h"
#include "client/records.h"
#include "client/service_call.h"
#include "identity/user_identity.h"
#include "protocol/request_documents.h"

namespace klyra {

int32_t RunQueryTracks(const char* albumId, const char* host, int32_t port, ErrorText& error,
                       std::vector<CPPTrack*>& tracks) {
  return RunGuarded(error, "QueryTracks", [&]() -> int32_t {
    // The document needs a client id: refused before connecting.
    const char* clientId = RequireClientId();
    ServiceCall call(host, port);
    if (albumId == nullptr) {
      error.Format("ALBUMIDWCS not set");
      return kFailure;
    }
    char identity[kUserIdentitySize];
    BuildUserIdentity(identity);
    call.Post(BuildSongsOfAlbumRequest(identity, clientId, albumId), nullptr, error);
    AnswerDocument document;
    const std::optional<AnswerEnvelope> envelope =
        ReadAnswer(document, call.Body(), SyntaxErrorWord::kParser, error);
    if (!envelope) return kParseError;
    if (envelope->code != 0) {
      // An absent TEXT element raises here, while one with null text is formatted as empty,
      // because %s must not receive null.
      const char* text = envelope->resultCode.Required("TEXT").Text();
      error.Format("server error:%s", text != nullptr ? text : "");
      return kServerError;
    }
    // Passing false keeps the old list when the answer lacks RESULTLIST.
    ReplaceWithRecords<TrackRecord>(tracks, *envelope, "SONG", host, port, false);
    return kSuccess;
  });
}

}  // namespace klyra
