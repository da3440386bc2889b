/*
 * Turns a request document into an answer document. AnswerForm takes the document out of the form
 * body, Answer parses it, and Dispatch picks the operation, which checks its input, asks the
 * matcher or the store, and formats the result. The matcher yields song ids and positions, while
 * the store supplies the songs and albums behind them. Failed checks throw ServiceFailure from any
 * depth and Answer alone turns exceptions into error documents, so the operations spell out just
 * the successful path.
 */
#include "server/identification_service.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "server/form_field.h"
#include "server/service_answer.h"

namespace klyra::server {
namespace {

// MAXRESULTS beyond this is served as this many.
constexpr int32_t kMaxResultsCap = 100;

// Checks presence only; any text that is not empty passes.
void RequireClientId(const ServiceRequest& request) {
  if (request.clientId.empty()) {
    throw ServiceFailure(ServiceCode::kMissingClientId, "Q7CID (client id) is missing");
  }
}

// The request's fingerprint rows; an upload must carry at least one frame.
FrameView RequireFingerprint(const ServiceRequest& request) {
  if (!request.fingerprint)
    throw ServiceFailure(ServiceCode::kBadFingerprint, "ASEBUFFER is missing");
  const std::vector<uint8_t>& bytes = *request.fingerprint;
  // With frames of 10 bytes, 30 bytes make three frames and 25 are refused. An empty buffer
  // passes, as 0 leaves no remainder, so an operation that needs frames has to check for that
  // itself, as Upload does.
  if (bytes.size() % kFingerprintBands != 0) {
    throw ServiceFailure(
        ServiceCode::kBadFingerprint,
        "ASEBUFFER holds " + std::to_string(bytes.size()) + " bytes, not whole frames of 10");
  }
  return FrameView(bytes);
}

SongIdParts RequireSongId(const std::string& text, const char* element) {
  if (text.empty())
    throw ServiceFailure(ServiceCode::kBadRequest, std::string(element) + " is missing");
  const std::optional<SongIdParts> parts = ParseSongIdText(text);
  if (!parts) {
    // Text that does not parse gets the same code as a well-formed id the store lacks, so a client
    // has one case to handle. The echo is cut to 64 characters.
    throw ServiceFailure(ServiceCode::kUnknownSong, "no song " + text.substr(0, 64));
  }
  return *parts;
}

}  // namespace

IdentificationService::IdentificationService(CatalogueStore& store, Matcher& matcher, LogLine log,
                                             Indexer index)
    : store_(store), matcher_(matcher), log_(std::move(log)), index_(std::move(index)) {
  // Without an indexer, uploads go straight into the matcher. The lambda holds this, so a copied
  // or moved service would still call into the original object.
  if (!index_) index_ = [this](const RecordingFingerprints& recording) { matcher_.Add(recording); };
}

std::string IdentificationService::AnswerForm(const std::string& body) {
  const std::optional<std::string> document = FormFieldValue(body, "request");
  if (!document) {
    // Answered here without reaching Answer, so this refusal leaves no log line.
    return ErrorAnswer(ServiceCode::kBadRequest,
                       "the form field request is missing or not decodable");
  }
  return Answer(*document);
}

std::string IdentificationService::Answer(const std::string& document) {
  try {
    // Parsing is inside the try as well, so a document that cannot be read also ends in an error
    // answer.
    return Dispatch(ReadServiceRequest(document));
  } catch (const ServiceFailure& failure) {
    Log(std::string("refused: ") + failure.what());
    return ErrorAnswer(failure.Code(), failure.what());
  } catch (const StoreError& error) {
    Log(std::string("storage failure: ") + error.what());
    return ErrorAnswer(ServiceCode::kInternalError, error.what());
  } catch (const std::bad_alloc&) {
    // Stands before the std::exception handler, which would otherwise take it, and skips the log
    // line because building one needs more memory.
    return ErrorAnswer(ServiceCode::kInternalError, "out of memory");
  } catch (const std::exception& error) {
    Log(std::string("failure: ") + error.what());
    return ErrorAnswer(ServiceCode::kInternalError, error.what());
  }
}

std::string IdentificationService::Dispatch(const ServiceRequest& request) {
  switch (request.method) {
    case Method::kKlyra:
      return Identify(request);
    case Method::kVerify:
      return Verify(request);
    case Method::kUpload:
      return Upload(request);
    case Method::kPing:
      RequireClientId(request);
      return SuccessAnswer();
    case Method::kAlbums:
      return Albums(request);
    case Method::kSongsOfAlbum:
      return SongsOfAlbum(request);
  }
  // The switch has no default, so compilers that warn about unhandled enumerators point out a
  // newly added Method; a value outside the cases ends here.
  throw ServiceFailure(ServiceCode::kUnknownMethod, "unknown METHOD");
}

std::string IdentificationService::Identify(const ServiceRequest& request) {
  RequireClientId(request);
  const FrameView query = RequireFingerprint(request);
  const auto started = std::chrono::steady_clock::now();
  // Clamped before the cast, because a negative number would become a huge size_t: -5 gives 0 and
  // 250 gives 100.
  const size_t limit = static_cast<size_t>(std::clamp(request.maxResults, 0, kMaxResultsCap));
  const std::vector<MatchResult> matches = matcher_.Identify(query, limit);
  std::vector<SongAnswer> answers;
  for (const MatchResult& match : matches) {
    std::optional<CatalogueSong> song = store_.FindSong(match.songId);
    // A match whose song the store does not have is dropped, so the answer can hold fewer songs
    // than the matcher returned. The order of the rest is kept.
    if (!song) continue;
    SongAnswer answer;
    answer.song = std::move(*song);
    answer.songIdText = SongIdText(match.songId, match.ordinal);
    answer.confidence = match.confidence;
    answer.positionMs = match.positionMs;
    answers.push_back(std::move(answer));
  }
  // Covers the store lookups as well as the matching.
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::string line = "identify " + std::to_string(query.Frames()) + " frames: ";
  // Only the first answer is logged. Finding nothing is not a failure: the client gets a song list
  // without entries.
  line += answers.empty()
              ? std::string("no match")
              : answers[0].song.title.value_or("(untitled)") + " (" + answers[0].songIdText +
                    ", confidence " + std::to_string(answers[0].confidence) + ")";
  // Cuts the text and does not round: 12.345678 becomes "12.34".
  line += " in " + std::to_string(ms).substr(0, 5) + " ms";
  Log(line);
  return SongListAnswer(answers);
}

std::string IdentificationService::Verify(const ServiceRequest& request) {
  RequireClientId(request);
  const FrameView query = RequireFingerprint(request);
  const SongIdParts id = RequireSongId(request.songId, "OTHERSONGIDWCS");
  // Checked before matching so that an unknown song is reported as such and not as a failed match.
  if (!store_.FindSong(id.songId)) {
    throw ServiceFailure(ServiceCode::kUnknownSong, "no song " + request.songId.substr(0, 64));
  }
  const std::optional<MatchResult> match = matcher_.Verify(query, id.songId, id.ordinal);
  // The matcher may return a candidate that it does not accept, and that counts as no match. The
  // test of match comes first because an empty optional must not be dereferenced.
  const bool matched = match && matcher_.Accepts(*match);
  Log("verify " + request.songId.substr(0, 64) + ": " +
      (matched ? "match at " + std::to_string(match->positionMs) + " ms"
               : std::string("no match")));
  // -1 keeps no match apart from a match at position 0.
  return MatchPositionAnswer(matched ? match->positionMs : -1);
}

std::string IdentificationService::Upload(const ServiceRequest& request) {
  RequireClientId(request);
  const FrameView frames = RequireFingerprint(request);
  if (frames.Frames() == 0) {
    throw ServiceFailure(ServiceCode::kBadFingerprint, "the upload has no fingerprint frames");
  }
  NewRecording recording;
  recording.song.title = request.tags.title;
  recording.song.artist = request.tags.artist;
  recording.song.genre = request.tags.genre;
  // -1 marks a number the client did not send, here and for the track and media numbers below.
  recording.song.durationMs = request.durationMs.value_or(-1);
  recording.album = request.tags.album;
  recording.releaseDate = request.tags.releaseDate;
  recording.trackNumber = request.tags.trackNumber.value_or(-1);
  recording.mediaIndex = request.tags.mediaIndex.value_or(-1);
  recording.source = "upload";
  // The dereference is valid because RequireFingerprint has thrown if the fingerprint was absent.
  recording.phases.push_back(*request.fingerprint);
  // Stored first, then indexed: the answer goes out only after both, so an
  // acknowledged upload is durable and searchable.
  const RecordingFingerprints stored = store_.AddRecording(recording);
  index_(stored);

  SongAnswer answer;
  // Read back so that the answer shows the song as the store holds it; the tags just sent serve
  // only if the lookup finds nothing.
  answer.song = store_.FindSong(stored.songId).value_or(recording.song);
  answer.songIdText = SongIdText(stored.songId, stored.ordinal);
  Log("upload " + answer.song.title.value_or("(untitled)") + " as " + answer.songIdText + ", " +
      std::to_string(frames.Frames()) + " frames");
  return SongListAnswer({answer});
}

std::string IdentificationService::Albums(const ServiceRequest& request) {
  const SongIdParts id = RequireSongId(request.songId, "SONGIDWCS");
  // Separates an unknown song, which is an error, from a known song that is on no album.
  if (!store_.FindSong(id.songId)) {
    throw ServiceFailure(ServiceCode::kUnknownSong, "no song " + request.songId.substr(0, 64));
  }
  return AlbumListAnswer(store_.AlbumsOfSong(id.songId));
}

std::string IdentificationService::SongsOfAlbum(const ServiceRequest& request) {
  RequireClientId(request);
  if (request.albumId.empty())
    throw ServiceFailure(ServiceCode::kBadRequest, "ALBUMIDWCS is missing");
  const std::optional<int64_t> albumId = ParseCatalogueNumber(request.albumId);
  // Text that is no number and a number without an album get the same answer. The order matters,
  // as albumId may be dereferenced only once it is known to be set.
  if (!albumId || !store_.FindAlbum(*albumId)) {
    throw ServiceFailure(ServiceCode::kUnknownAlbum, "no album " + request.albumId.substr(0, 64));
  }
  std::vector<SongAnswer> answers;
  for (AlbumTrack& track : store_.TracksOfAlbum(*albumId)) {
    SongAnswer answer;
    // Built before the next line moves the song out of the track. The ordinal is fixed at 1 here,
    // whereas Identify takes it from the match.
    answer.songIdText = SongIdText(track.song.id, 1);
    answer.song = std::move(track.song);
    answer.trackNumber = track.trackNumber;
    answer.mediaIndex = track.mediaIndex;
    answers.push_back(std::move(answer));
  }
  return SongListAnswer(answers);
}

void IdentificationService::Log(const std::string& line) const {
  // A service built with an empty log simply stays silent.
  if (log_) log_(line);
}

}  // namespace klyra::server
