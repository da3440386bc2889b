/*
 * Turns operations and outcomes into fixed texts, and service codes into outcomes. A handler's
 * ServiceCode becomes an Outcome through OutcomeOf, and OutcomeName then gives its label. The
 * functions keep no state, and the texts are string literals that callers must not free.
 */
#include "server/request/exchange_record.h"

namespace klyra::server {

// The switch has no default, so a compiler that warns of unhandled enumerators points here when an
// Operation is added.
const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::kIdentify:
      return "identify";
    case Operation::kVerify:
      return "verify";
    case Operation::kUpload:
      return "upload";
    case Operation::kPing:
      return "ping";
    case Operation::kAlbums:
      return "albums";
    case Operation::kTracks:
      return "tracks";
    case Operation::kRedirect:
      return "redirect";
    case Operation::kStatus:
      return "status";
    case Operation::kInternal:
      return "internal";
    // Leaves the switch for the shared return, which also answers a value outside the enumeration,
    // so the result is never null.
    case Operation::kOther:
      break;
  }
  return "other";
}

// Each outcome has a text of its own; changing one also changes the metric label and log word that
// readers may search for.
const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kOk:
      return "ok";
    case Outcome::kNoMatch:
      return "no_match";
    case Outcome::kInternalError:
      return "internal_error";
    case Outcome::kBadRequest:
      return "bad_request";
    case Outcome::kUnknownMethod:
      return "unknown_method";
    case Outcome::kUnknownSong:
      return "unknown_song";
    case Outcome::kUnknownAlbum:
      return "unknown_album";
    case Outcome::kMissingClientId:
      return "missing_client_id";
    case Outcome::kBadFingerprint:
      return "bad_fingerprint";
    case Outcome::kFingerprintTooLong:
      return "fingerprint_too_long";
    case Outcome::kServerBusy:
      return "server_busy";
    case Outcome::kTextTooLong:
      return "text_too_long";
    case Outcome::kIndexFull:
      return "index_full";
    case Outcome::kUploadNotPermitted:
      return "upload_not_permitted";
    case Outcome::kUploadRateLimited:
      return "upload_rate_limited";
    case Outcome::kUploadQuotaExceeded:
      return "upload_quota_exceeded";
    case Outcome::kUploadDuplicate:
      return "upload_duplicate";
    case Outcome::kNotReady:
      return "not_ready";
    // As with kOther above, the last enumerator shares its return with values outside the
    // enumeration.
    case Outcome::kRefused:
      break;
  }
  return "refused";
}

// Maps by name, not by number, because the two enumerations count differently: kFingerprintTooLong
// is 10 as a ServiceCode but 9 as an Outcome. kNoMatch, kNotReady and kRefused have no ServiceCode
// and are never returned here, so code that needs them must set them itself.
Outcome OutcomeOf(ServiceCode code) {
  switch (code) {
    case ServiceCode::kOk:
      return Outcome::kOk;
    case ServiceCode::kInternalError:
      return Outcome::kInternalError;
    case ServiceCode::kBadRequest:
      return Outcome::kBadRequest;
    case ServiceCode::kUnknownMethod:
      return Outcome::kUnknownMethod;
    case ServiceCode::kUnknownSong:
      return Outcome::kUnknownSong;
    case ServiceCode::kUnknownAlbum:
      return Outcome::kUnknownAlbum;
    case ServiceCode::kMissingClientId:
      return Outcome::kMissingClientId;
    case ServiceCode::kBadFingerprint:
      return Outcome::kBadFingerprint;
    case ServiceCode::kFingerprintTooLong:
      return Outcome::kFingerprintTooLong;
    case ServiceCode::kServerBusy:
      return Outcome::kServerBusy;
    case ServiceCode::kTextTooLong:
      return Outcome::kTextTooLong;
    case ServiceCode::kIndexFull:
      return Outcome::kIndexFull;
    case ServiceCode::kUploadNotPermitted:
      return Outcome::kUploadNotPermitted;
    case ServiceCode::kUploadRateLimited:
      return Outcome::kUploadRateLimited;
    case ServiceCode::kUploadQuotaExceeded:
      return Outcome::kUploadQuotaExceeded;
    case ServiceCode::kUploadDuplicate:
      return Outcome::kUploadDuplicate;
  }
  // Reached only by a number that is no ServiceCode enumerator; it counts as a server failure, not
  // as success.
  return Outcome::kInternalError;
}

}  // namespace klyra::server
