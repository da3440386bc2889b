/*
 * Fetches the list related to a record: a song's albums or an album's tracks. Both queries connect
 * to the server they are given, without a new selection, post a document and turn a CODE 0 answer
 * into records that replace the old list. An exit before that replacement leaves the list as it
 * was, and exceptions come back as a result code with a message in error.
 */
#include "client/record_queries.h"

#include "base/exceptions.h"
#include "base/progress.h"
#include "client/operation_guard.h"
#include "client/records.h"
#include "client/service_call.h"
#include "identity/user_identity.h"
#include "protocol/request_documents.h"
#include "protocol/wire_names.h"

namespace klyra {

int32_t RunQueryAlbums(const char* songId, const ServerAddress& server, ProgressListener* listener,
                       ErrorText& error, std::vector<Album*>& albums) {
  return RunGuarded(error, "QueryAlbums", [&]() -> int32_t {
    // Asked ahead of the id check, so a refusal here gives kCancelled even when the song id is
    // missing.
    if (!AskToProceed(listener, kStageBegin)) return kCancelled;
    // The document needs the song id: refused before connecting.
    if (songId == nullptr) throw qelvo_klyra::UsageError("song id not set");
    const std::string request = BuildAlbumsRequest(songId);
    ServiceCall call(server);
    if (!AskToProceed(listener, kStageConnected)) return kCancelled;
    WaitCallback wait(listener);
    // Unlike the other operations, the album query passes the exchange's
    // failures on instead of parsing the body.
    const int32_t exchange = call.Post(request, &wait, error);
    if (exchange != kSuccess) return exchange;
    if (!AskToProceed(listener, kStageAnswered)) return kCancelled;
    AnswerDocument document;
    const std::optional<AnswerEnvelope> envelope =
        ReadAnswer(document, call.Body(), SyntaxErrorWord::kParse, error);
    if (!envelope) return kParseError;
    if (envelope->code != 0) return kServerError;
    // The closing false is the counterpart of the identification's true: the old albums are not
    // emptied before RESULTLIST has been looked for.
    ReplaceWithRecords<AlbumRecord>(albums, *envelope, wire::kAlbumRecord, server, false);
    return kSuccess;
  });
}

int32_t RunQueryTracks(const char* albumId, const ServerAddress& server, ProgressListener* listener,
                       ErrorText& error, std::vector<CPPTrack*>& tracks) {
  return RunGuarded(error, "QueryTracks", [&]() -> int32_t {
    // The document needs a client id: refused before connecting.
    const char* clientId = RequireClientId();
    ServiceCall call(server);
    if (albumId == nullptr) {
      // Returned directly instead of thrown, so the message carries no "usage error in" prefix and
      // the code is kFailure, not kUsageError.
      error.Format("ALBUMIDWCS not set");
      return kFailure;
    }
    char identity[kUserIdentitySize];
    BuildUserIdentity(identity);
    WaitCallback wait(listener);
    call.Post(BuildSongsOfAlbumRequest(identity, clientId, albumId), &wait, error);
    AnswerDocument document;
    const std::optional<AnswerEnvelope> envelope =
        ReadAnswer(document, call.Body(), SyntaxErrorWord::kParser, error);
    if (!envelope) return kParseError;
    if (envelope->code != 0) {
      const char* text = envelope->resultCode.Required(wire::kText).Text();
      // Passing null to %s is undefined, so an answer without a text is reported as just "server
      // error:".
      error.Format("server error:%s", text != nullptr ? text : "");
      return kServerError;
    }
    ReplaceWithRecords<TrackRecord>(tracks, *envelope, wire::kSong, server, false);
    return kSuccess;
  });
}

}  // namespace klyra
