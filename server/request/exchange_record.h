// What one answered HTTP request was, for the request log, the metrics and
// the status page. In: filled by the HTTP front (peer, path, status,
// latency) and by the handler that answered (operation, client id,
// outcome, best match); out: a plain value, copied freely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "server/request/service_codes.h"

namespace klyra::server {

// The operation a request asked for: the service's six methods, the
// redirector, the operators' pages, requests between the nodes of a
// cluster, and requests refused before any of them.
enum class Operation {
  kIdentify,
  kVerify,
  kUpload,
  kPing,
  kAlbums,
  kTracks,
  kRedirect,
  kStatus,
  kInternal,
  kOther,
};
constexpr size_t kOperationCount = static_cast<size_t>(Operation::kOther) + 1;

// How it ended: success, an identification without a match, one of the
// service's failure codes, a node that cannot answer yet (its index loading;
// a readiness page of 503), or an HTTP refusal (malformed, too large, no such
// path).
enum class Outcome {
  kOk,
  kNoMatch,
  kInternalError,
  kBadRequest,
  kUnknownMethod,
  kUnknownSong,
  kUnknownAlbum,
  kMissingClientId,
  kBadFingerprint,
  kFingerprintTooLong,
  kServerBusy,
  kTextTooLong,
  kIndexFull,
  kUploadNotPermitted,
  kUploadRateLimited,
  kUploadQuotaExceeded,
  kUploadDuplicate,
  kNotReady,
  kRefused,
};
constexpr size_t kOutcomeCount = static_cast<size_t>(Outcome::kRefused) + 1;

// The names in metric labels and log lines: "identify", "no_match", ...
const char* OperationName(Operation operation);
const char* OutcomeName(Outcome outcome);
// The outcome of an answer document's CODE.
Outcome OutcomeOf(ServiceCode code);

// The best match of an identification.
struct MatchNote {
  std::string title;  // as stored: UTF-8 or 8-bit
  int32_t confidence = 0;
};

struct ExchangeRecord {
  // Filled by the front.
  std::string peer;  // "address:port" of the client
  std::string httpMethod;
  std::string path;        // the target without its query, at most 128 bytes
  int status = 0;          // HTTP status
  double latencyMs = 0.0;  // from the whole request read to the whole answer written
  // Filled by the handler.
  Operation operation = Operation::kOther;
  Outcome outcome = Outcome::kRefused;
  // ClientTag of Q7CID or of the redirector's cid: never the id itself, which
  // is an uploader's credential.
  std::string clientId;
  std::optional<MatchNote> match;  // identifications that matched
  std::string detail;              // a failure's text, at most 200 bytes
};

}  // namespace klyra::server
