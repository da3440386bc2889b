#include "client/album_query.h"

#include "base/exceptions.h"
#include "base/progress.h"
#include "client/operation_guard.h"
#include "client/records.h"
#include "client/service_call.h"
#include "protocol/request_documents.h"

namespace klyra {

int32_t RunQueryAlbums(const char* songId, const char* host, int32_t port,
                       ProgressListener* listener, ErrorText& error, std::vector<Album*>& albums) {
  return RunGuarded(error, "QueryAlbums", [&]() -> int32_t {
    if (!AskToProceed(listener, kStageBegin)) return kCancelled;
    // The document needs the song id: refused before connecting.
    if (songId == nullptr) throw qelvo_klyra::UsageError("song id not set");
    const std::string request = BuildAlbumsRequest(songId);
    ServiceCall call(host, port);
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
    ReplaceWithRecords<AlbumRecord>(albums, *envelope, "ALBUM", host, port, false);
    return kSuccess;
  });
}

}  // namespace klyra
