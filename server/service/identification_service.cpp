#include "server/service/identification_service.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <new>

#include "protocol/wire_names.h"
#include "server/catalogue/client_key.h"
#include "server/catalogue/record_text_bounds.h"
#include "server/match/copy_score.h"
#include "server/request/form_field.h"
#include "server/service/service_answer.h"

namespace klyra::server {
namespace {

// MAXRESULTS beyond this is served as this many.
constexpr int32_t kMaxResultsCap = 100;
// Matches asked of the matcher beyond MAXRESULTS, to fill the places that
// the per-uploader bound takes away.
constexpr size_t kSpareMatches = 8;
// Queries longer than this (30 s; the SDK sends 10) return the memory they
// freed to the system when answered: a query at the 4,000-frame bound left
// 6 MiB per thread in its heap arena, freed but kept.
constexpr size_t kTrimAfterQueryFrames = 1000;
// Matches of an upload searched for duplicates.
constexpr size_t kDuplicateProbe = 8;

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
  if (bytes.size() % kFingerprintBands != 0) {
    throw ServiceFailure(
        ServiceCode::kBadFingerprint,
        "ASEBUFFER holds " + std::to_string(bytes.size()) + " bytes, not whole frames of 10");
  }
  return FrameView(bytes);
}

// The request's fingerprint rows within bound frames (what names the bound).
FrameView RequireFingerprintWithin(const ServiceRequest& request, size_t bound, const char* what) {
  const FrameView frames = RequireFingerprint(request);
  if (frames.Frames() > bound) {
    throw ServiceFailure(ServiceCode::kFingerprintTooLong,
                         "the fingerprint holds " + std::to_string(frames.Frames()) +
                             " frames; this server takes at most " + std::to_string(bound) + " (" +
                             std::to_string(bound * kFrameMs / 1000) + " s) " + what);
  }
  return frames;
}

// Frees a buffer's memory now, not when its owner ends.
template <typename Buffer>
void Release(Buffer& buffer) {
  Buffer().swap(buffer);
}

SongIdParts RequireSongId(const std::string& text, const char* element) {
  if (text.empty())
    throw ServiceFailure(ServiceCode::kBadRequest, std::string(element) + " is missing");
  const std::optional<SongIdParts> parts = ParseSongIdText(text);
  if (!parts) {
    throw ServiceFailure(ServiceCode::kUnknownSong, "no song " + text.substr(0, 64));
  }
  return *parts;
}

Operation OperationOf(Method method) {
  switch (method) {
    case Method::kKlyra:
      return Operation::kIdentify;
    case Method::kVerify:
      return Operation::kVerify;
    case Method::kUpload:
      return Operation::kUpload;
    case Method::kPing:
      return Operation::kPing;
    case Method::kAlbums:
      return Operation::kAlbums;
    case Method::kSongsOfAlbum:
      return Operation::kTracks;
  }
  return Operation::kOther;
}

// The failure's code and text in the record; the answer document for it.
std::string Failed(ExchangeRecord& record, ServiceCode code, const std::string& text) {
  record.outcome = OutcomeOf(code);
  record.detail = text.substr(0, 200);
  return ErrorAnswer(code, text);
}

}  // namespace

IdentificationService::IdentificationService(CatalogueStore& store, Matcher& matcher, LogLine log,
                                             Indexer index, const UploadRules& rules,
                                             ServiceLimits limits)
    : store_(store),
      ownSearch_(std::make_unique<MatcherSearch>(matcher)),
      search_(*ownSearch_),
      log_(std::move(log)),
      index_(std::move(index)),
      placesPerUploader_(rules.placesPerUploader),
      gate_(store, rules),
      limits_(limits) {
  if (!index_) {
    index_ = [&matcher](const RecordingFingerprints& recording) { matcher.Add(recording); };
  }
}

IdentificationService::IdentificationService(CatalogueStore& store, const CatalogueSearch& search,
                                             Indexer index, LogLine log, const UploadRules& rules,
                                             ServiceLimits limits)
    : store_(store),
      search_(search),
      log_(std::move(log)),
      index_(std::move(index)),
      placesPerUploader_(rules.placesPerUploader),
      gate_(store, rules),
      limits_(limits) {}

std::string IdentificationService::AnswerForm(std::string body, ExchangeRecord& record) {
  std::optional<std::string> document = FormFieldValue(body, "request");
  Release(body);
  if (!document) {
    return Failed(record, ServiceCode::kBadRequest,
                  "the form field request is missing or not decodable");
  }
  return Answer(std::move(*document), record);
}

std::string IdentificationService::NotReadyAnswer(std::string body, ExchangeRecord& record,
                                                  const std::string& reason) {
  std::optional<std::string> document = FormFieldValue(body, "request");
  Release(body);
  try {
    if (document) {
      const ServiceRequest request = ReadServiceRequest(*document);
      record.operation = OperationOf(request.method);
      record.clientId = ClientTag(request.clientId);
    }
  } catch (const ServiceFailure&) {
    // Unreadable: noted as another operation; the answer is the same.
  }
  record.outcome = Outcome::kNotReady;
  record.detail = reason.substr(0, 200);
  return ErrorAnswer(ServiceCode::kServerBusy, reason);
}

std::string IdentificationService::AnswerForm(std::string body) {
  ExchangeRecord record;
  return AnswerForm(std::move(body), record);
}

std::string IdentificationService::Answer(std::string document, ExchangeRecord& record) {
  try {
    ServiceRequest request = ReadServiceRequest(document);
    Release(document);
    return Dispatch(request, record);
  } catch (const ServiceFailure& failure) {
    Log(std::string("refused: ") + failure.what());
    return Failed(record, failure.Code(), failure.what());
  } catch (const StoreError& error) {
    Log(std::string("storage failure: ") + error.what());
    return Failed(record, ServiceCode::kInternalError, error.what());
  } catch (const std::bad_alloc&) {
    return Failed(record, ServiceCode::kInternalError, "out of memory");
  } catch (const std::exception& error) {
    Log(std::string("failure: ") + error.what());
    return Failed(record, ServiceCode::kInternalError, error.what());
  }
}

std::string IdentificationService::Answer(std::string document) {
  ExchangeRecord record;
  return Answer(std::move(document), record);
}

std::string IdentificationService::Dispatch(ServiceRequest& request, ExchangeRecord& record) {
  record.operation = OperationOf(request.method);
  record.clientId = ClientTag(request.clientId);
  record.outcome = Outcome::kOk;
  switch (request.method) {
    case Method::kKlyra:
      return Identify(request, record);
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
  throw ServiceFailure(ServiceCode::kUnknownMethod, "unknown METHOD");
}

std::string IdentificationService::Identify(const ServiceRequest& request, ExchangeRecord& record) {
  RequireClientId(request);
  const FrameView query = RequireFingerprintWithin(request, limits_.queryFrames, "to search");
  const auto started = std::chrono::steady_clock::now();
  const size_t limit = static_cast<size_t>(std::clamp(request.maxResults, 0, kMaxResultsCap));
  const std::vector<SongAnswer> answers =
      Answers(search_.Identify(query, limit + kSpareMatches), limit);
  // What a long query freed (its shapes and candidates, in the thread's
  // heap arena) goes back to the system; a normal query's is reused.
  if (query.Frames() > kTrimAfterQueryFrames) malloc_trim(0);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::string line = "identify " + std::to_string(query.Frames()) + " frames: ";
  line += answers.empty()
              ? std::string("no match")
              : CutText(answers[0].song.title.value_or("(untitled)"), kMaxQuotedTextBytes) + " (" +
                    answers[0].songIdText + ", confidence " +
                    std::to_string(answers[0].confidence) + ")";
  line += " in " + std::to_string(ms).substr(0, 5) + " ms";
  Log(line);
  if (answers.empty()) {
    record.outcome = Outcome::kNoMatch;
  } else {
    record.match = MatchNote{CutText(answers[0].song.title.value_or(""), kMaxQuotedTextBytes),
                             answers[0].confidence};
  }
  return SongListAnswer(answers);
}

std::vector<SongAnswer> IdentificationService::Answers(const std::vector<MatchResult>& matches,
                                                       size_t limit) {
  // The catalogue's own songs (imported, or from listed upload keys) come
  // first and uploads of unlisted ids fill the places left, each group in the
  // matcher's order: copies of a catalogue song that rotating ids uploaded
  // never push it out, however well they match.
  std::vector<SongAnswer> answers;
  std::vector<SongAnswer> uploaded;
  std::map<std::string, size_t> placesTaken;
  for (const MatchResult& match : matches) {
    if (answers.size() == limit) break;
    std::optional<CatalogueSong> song = store_.FindSong(match.songId);
    if (!song) continue;
    if (song->uploader && ++placesTaken[*song->uploader] > placesPerUploader_) continue;
    SongAnswer answer;
    answer.songIdText = SongIdText(match.songId, match.ordinal);
    answer.confidence = match.confidence;
    answer.positionMs = match.positionMs;
    const bool catalogue = gate_.IsCatalogueSong(*song);
    answer.song = std::move(*song);
    (catalogue ? answers : uploaded).push_back(std::move(answer));
  }
  for (SongAnswer& answer : uploaded) {
    if (answers.size() == limit) break;
    answers.push_back(std::move(answer));
  }
  return answers;
}

std::string IdentificationService::Verify(const ServiceRequest& request) {
  RequireClientId(request);
  const FrameView query = RequireFingerprintWithin(request, limits_.queryFrames, "to search");
  const SongIdParts id = RequireSongId(request.songId, wire::kOtherSongId);
  if (!store_.FindSong(id.songId)) {
    throw ServiceFailure(ServiceCode::kUnknownSong, "no song " + request.songId.substr(0, 64));
  }
  const std::optional<MatchResult> match = search_.Verify(query, id.songId, id.ordinal);
  const bool matched = match && search_.Accepts(*match);
  Log("verify " + request.songId.substr(0, 64) + ": " +
      (matched ? "match at " + std::to_string(match->positionMs) + " ms"
               : std::string("no match")));
  return MatchPositionAnswer(matched ? match->positionMs : -1);
}

IdentificationService::Duplicates IdentificationService::DuplicatesOf(const FrameView& frames,
                                                                      const Uploader& uploader) {
  Duplicates found;
  for (const MatchResult& match : search_.Identify(frames, kDuplicateProbe)) {
    const std::optional<CatalogueSong> song = store_.FindSong(match.songId);
    if (!song) continue;
    if (song->uploader == uploader.tag) {
      if (!found.own) found.own = match;
      continue;
    }
    // A listed key may store what only unlisted ids uploaded before it: its
    // song is the catalogue's and comes first in answers from then on.
    const bool catalogue = gate_.IsCatalogueSong(*song);
    if (!found.other && IsCopy(match) && (catalogue || !uploader.listed)) {
      found.other = match;
      found.otherIsCatalogue = catalogue;
    }
  }
  return found;
}

std::string IdentificationService::Upload(ServiceRequest& request) {
  RequireClientId(request);
  const FrameView frames = RequireFingerprintWithin(request, limits_.uploadFrames, "in an upload");
  const size_t frameCount = frames.Frames();
  if (frameCount == 0) {
    throw ServiceFailure(ServiceCode::kBadFingerprint, "the upload has no fingerprint frames");
  }
  NewRecording recording;
  // The owner is the id's tag: the catalogue holds no usable credential.
  const std::string owner = ClientTag(request.clientId);
  recording.song.uploader = owner;
  recording.song.title = request.tags.title;
  recording.song.artist = request.tags.artist;
  recording.song.genre = request.tags.genre;
  recording.song.durationMs = request.durationMs.value_or(-1);
  recording.album = request.tags.album;
  recording.releaseDate = request.tags.releaseDate;
  recording.trackNumber = request.tags.trackNumber.value_or(-1);
  recording.mediaIndex = request.tags.mediaIndex.value_or(-1);
  recording.source = "upload";
  if (const std::optional<OverlongText> overlong = FirstOverlongText(recording)) {
    throw ServiceFailure(ServiceCode::kTextTooLong,
                         "the upload's " + overlong->field + " is " +
                             std::to_string(overlong->bytes) + " bytes, beyond the " +
                             std::to_string(kMaxRecordTextBytes) + " bytes the server stores");
  }
  // Before the gate, so that a refused upload spends no tokens.
  if (!search_.TakesUploads()) {
    throw ServiceFailure(ServiceCode::kIndexFull,
                         "the server's index has not been written out (its folder full, gone or "
                         "slow) and holds all the new recordings it may in memory: uploads are "
                         "refused until it is written; ask again later");
  }
  const Uploader uploader = gate_.Admit(request.clientId, frameCount);
  MutexLock lock(uploading_);
  const FrameView probe = CopyProbe(frames, limits_.queryFrames);
  const Duplicates duplicates = DuplicatesOf(probe, uploader);
  // The same recording again from the same client: the answer names the one
  // stored, so that repeated uploads cannot crowd the answers.
  if (const std::optional<MatchResult>& duplicate = duplicates.own) {
    SongAnswer answer;
    answer.song = store_.FindSong(duplicate->songId).value_or(CatalogueSong{});
    answer.songIdText = SongIdText(duplicate->songId, duplicate->ordinal);
    Log("upload by " + owner + " is a duplicate of " + answer.songIdText);
    // The stored song keeps its tags (`klyra-server retag` changes them);
    // the uploader learns that the upload's were not taken.
    return SongListAnswer(
        {answer}, "already stored as song " + answer.songIdText +
                      ": this client uploaded the recording before; its stored tags were kept "
                      "and the upload's were not applied");
  }
  // A recording of another owner's song is refused rather than kept as a
  // candidate: a candidate would cost the same storage and index as a song,
  // which is what rotating ids spend, and would need someone to judge it.
  if (const std::optional<MatchResult>& duplicate = duplicates.other) {
    const std::string songIdText = SongIdText(duplicate->songId, duplicate->ordinal);
    Log("upload by " + owner + " refused: a recording of song " + songIdText + " of another owner");
    throw ServiceFailure(
        ServiceCode::kUploadDuplicate,
        "the upload is a recording of song " + songIdText + ", which " +
            (duplicates.otherIsCatalogue ? "the catalogue holds" : "another uploader holds") +
            ": it was not stored");
  }
  // Moved, not copied (frames is not read from here on): the fingerprint is
  // held once here, once in what the store gives back, and then only by the
  // matcher.
  recording.phases.push_back(std::move(*request.fingerprint));
  request.fingerprint.reset();
  // Stored first, then indexed: the answer goes out only after both, so an
  // acknowledged upload is durable and searchable.
  RecordingFingerprints stored = store_.AddRecording(recording);
  Release(recording.phases);
  index_(stored);

  SongAnswer answer;
  answer.song = store_.FindSong(stored.songId).value_or(recording.song);
  answer.songIdText = SongIdText(stored.songId, stored.ordinal);
  Log("upload " + CutText(answer.song.title.value_or("(untitled)"), kMaxQuotedTextBytes) + " as " +
      answer.songIdText + ", " + std::to_string(frameCount) + " frames");
  return SongListAnswer({answer});
}

std::string IdentificationService::Albums(const ServiceRequest& request) {
  const SongIdParts id = RequireSongId(request.songId, wire::kSongId);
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
  if (!albumId || !store_.FindAlbum(*albumId)) {
    throw ServiceFailure(ServiceCode::kUnknownAlbum, "no album " + request.albumId.substr(0, 64));
  }
  std::vector<SongAnswer> answers;
  for (AlbumTrack& track : store_.TracksOfAlbum(*albumId)) {
    SongAnswer answer;
    answer.songIdText = SongIdText(track.song.id, 1);
    answer.song = std::move(track.song);
    answer.trackNumber = track.trackNumber;
    answer.mediaIndex = track.mediaIndex;
    answers.push_back(std::move(answer));
  }
  return SongListAnswer(answers);
}

void IdentificationService::Log(const std::string& line) const {
  if (log_) log_(line);
}

}  // namespace klyra::server
